/*
 * Shows the filtered puzzles of a HomeState as rows, in a wide or a compact layout. The model maps
 * rows to entry indices, the delegate works out where the parts of a row lie and paints them, and
 * the view turns keys and clicks into signals that carry an entry index, without changing the
 * state itself. Painting and hit tests share geometry() and titleParts(), so what is drawn and
 * what reacts stay together. A change of the state resets the whole model, after which the view
 * looks up its current row by stem.
 */
#include "library/ui/library_list.h"

#include "app/ui/icons.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "library/date_texts.h"
#include "library/home_state.h"
#include "library/ui/home_look.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace wordlark {

using namespace home_look;

namespace {

constexpr qreal kIcon = 16;
constexpr qreal kStatusGap = 8;
constexpr qreal kProgressWidth = 48;

QColor mutedText() {
    QColor color = wordlark::palette().softText;
    color.setAlphaF(0.55);
    return color;
}

QString dateText(const Entry &entry) {
    return entry.date ? shortDate(*entry.date) : QStringLiteral("\u2014");
}

} // namespace

// Model.

LibraryListModel::LibraryListModel(HomeState &state, QObject *parent)
    : QAbstractListModel(parent), m_state(state) {
    // A full reset, because after a change the filtered list may differ in length, order and
    // content at once.
    connect(&state, &HomeState::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// The list is flat: a valid parent is itself a row, and rows have no children.
int LibraryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_state.filtered().size());
}

// Goes through two lists: if filtered() holds 4, 7, 9, row 1 means entries()[7]. Nothing checks
// the range, so `row` must be below rowCount(). The result refers to the state's own entry and
// should not be kept across a change.
const Entry &LibraryListModel::entryAt(int row) const {
    return m_state.entries()[m_state.filtered()[row]];
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return entryAt(index.row()).title;
    case Qt::AccessibleTextRole:
        return m_state.spokenRow(entryAt(index.row()));
    // Gives the position in entries(), not the row number. The delegate looks entries up with it
    // and the view's signals pass it on, so filtering does not alter its meaning.
    case kEntryRole:
        return m_state.filtered()[index.row()];
    default:
        return {};
    }
}

// Delegate.

QColor LibraryRowDelegate::emptyStars(const Entry &entry) const {
    // The suggestion's highlight would swallow the outline colour.
    if (!m_state.isCurrent(entry))
        return {};
    QColor color = currentTheme().scheme.onPrimaryContainer;
    color.setAlphaF(0.45);
    return color;
}

// Width left for "date · author" on the second line of a compact row. On a line of 242 with a
// status 60 wide and a bar, 242 - 68 - 56 = 118 remain, so a text of 150 is cut to 118 and one of
// 90 keeps its 90. paintCompact and titleParts both call this, which keeps the bar behind the
// text.
qreal LibraryRowDelegate::compactMetaWidth(const QRectF &line, const Entry &entry) const {
    // Date and author give way to the status and the bar.
    const QFontMetricsF metrics(uiFont(12));
    QString meta = dateText(entry);
    if (!entry.author.isEmpty())
        meta += QStringLiteral(" \u00B7 ") + entry.author;
    qreal room = line.width();
    const QString status = m_state.status(entry);
    if (!status.isEmpty())
        room -= kStatusGap + metrics.horizontalAdvance(status);
    if (!m_state.isDone(entry) && m_state.progressOf(entry) > 0)
        room -= kStatusGap + kProgressWidth;
    // On a very narrow row the status and the bar can use up the line; the width then stops at 0
    // instead of turning negative.
    return std::max(0.0, std::min(metrics.horizontalAdvance(meta), room));
}

LibraryRowDelegate::LibraryRowDelegate(HomeState &state, bool compact, QObject *parent)
    : QStyledItemDelegate(parent), m_state(state), m_compact(compact) {}

// The fixed places of a row's parts, in the coordinates of `row`. It is static so that the view
// can test clicks against the same rectangles that are painted.
LibraryRowDelegate::Geometry LibraryRowDelegate::geometry(const QRect &row, bool compact) {
    Geometry g;
    const qreal top = row.top();
    const qreal w = row.width();
    const qreal left = row.left();
    if (compact) {
        const qreal star = 16;
        g.checkbox = QRectF(left + 16, top + (row.height() - 18) / 2.0, 18, 18);
        // Laid out from the right edge, and the title takes what is left. In a row 400 wide the
        // stars begin at 400 - 16 - 80 = 304, so the title runs from 50 for 304 - 12 - 50 = 242.
        g.stars = QRectF(left + w - 16 - 5 * star, top + (row.height() - star) / 2.0, 5 * star, star);
        g.title = QRectF(left + 50, top + 12, g.stars.left() - 12 - (left + 50), 22);
        // In the compact layout this is the whole second line, shared by date, author, status and
        // bar; g.author stays empty.
        g.date = QRectF(g.title.left(), top + 36, g.title.width(), 18);
        return g;
    }
    const qreal star = 18;
    g.checkbox = QRectF(left + 23, top + (row.height() - 18) / 2.0, 18, 18);
    g.date = QRectF(left + 64, top, 104, row.height());
    g.stars = QRectF(left + w - 20 - 5 * star, top + (row.height() - star) / 2.0, 5 * star, star);
    // A fifth of the row, held between 110 and 240. At a width of 1000 the stars begin at 890, the
    // author column at 890 - 24 - 200 = 666, and the title gets 666 - 16 - 176 = 474.
    const qreal authorWidth = std::clamp(w * 0.2, 110.0, 240.0);
    g.author = QRectF(g.stars.left() - 24 - authorWidth, top, authorWidth, row.height());
    g.title = QRectF(left + 176, top, g.author.left() - 16 - (left + 176), row.height());
    return g;
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // The height depends on the layout alone, never on the row, which is what lets the view use
    // uniform item sizes.
    return QSize(200, m_compact ? kCompactHeight : kWideHeight);
}

// Places the parts that move with the text: notes icon, PDF icon and progress bar. A part that
// does not apply keeps a null rectangle, which callers test for. Compact rows have no icons, so
// only the bar can be set there.
LibraryRowDelegate::TitleParts LibraryRowDelegate::titleParts(const QRect &row, const Entry &entry) const {
    // The extras follow the title text; the title gives way when room is short.
    const Geometry g = geometry(row, m_compact);
    const QRectF line = m_compact ? g.date : g.title;
    const QString status = m_state.status(entry);
    const bool done = m_state.isDone(entry);
    const double progress = m_state.progressOf(entry);
    TitleParts parts;
    qreal x;
    if (m_compact) {
        const QFontMetricsF metrics(uiFont(12));
        x = line.left() + compactMetaWidth(line, entry);
        if (!status.isEmpty())
            x += kStatusGap + metrics.horizontalAdvance(status);
    } else {
        // Room to set aside behind the title. The conditions must match those that place the parts
        // further down, or the parts would run past the column.
        qreal extras = 0;
        if (!entry.notes.isEmpty())
            extras += kStatusGap + kIcon;
        if (!entry.puzPath)
            extras += kStatusGap + kIcon;
        const QFontMetricsF statusMetrics(uiFont(12));
        if (!status.isEmpty())
            extras += kStatusGap + statusMetrics.horizontalAdvance(status);
        if (!done && progress > 0)
            extras += kStatusGap + kProgressWidth;
        // Must be the same size and weight that paintWide uses, since the measured width decides
        // where the extras begin.
        QFont font = uiFont(14, m_state.isCurrent(entry) ? QFont::Bold : QFont::Medium);
        // Example for a column 474 wide with notes and a bar: the extras need 24 + 56 = 80, so the
        // title may take 394. A title 200 wide keeps its width; the icon then lies at 208 to 224
        // and the bar at 232 to 280, counted from the column's left edge.
        const qreal titleWidth = std::min(QFontMetricsF(font).horizontalAdvance(entry.title),
                                          std::max(0.0, line.width() - extras));
        x = line.left() + titleWidth;
        const qreal iconTop = line.center().y() - kIcon / 2;
        if (!entry.notes.isEmpty()) {
            parts.notes = QRectF(x + kStatusGap, iconTop, kIcon, kIcon);
            x = parts.notes.right();
        }
        if (!entry.puzPath) {
            parts.pdf = QRectF(x + kStatusGap, iconTop, kIcon, kIcon);
            x = parts.pdf.right();
        }
        // The status gets no rectangle of its own, but the bar has to start after it.
        if (!status.isEmpty())
            x += kStatusGap + statusMetrics.horizontalAdvance(status);
    }
    // A finished puzzle shows no bar, and neither does one without any progress.
    if (!done && progress > 0)
        parts.bar = QRectF(x + kStatusGap, line.center().y() - 2, kProgressWidth, 4);
    return parts;
}

void LibraryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const int entryIndex = index.data(LibraryListModel::kEntryRole).toInt();
    const Entry &entry = m_state.entries()[entryIndex];
    const QRect row = option.rect;
    painter->save();
    const Palette &colors = wordlark::palette();
    // Stripes follow the visible row number, so they keep alternating whatever the filter leaves
    // out.
    QColor background = index.row() % 2 == 0 ? colors.surface : colors.surfaceAlt;
    // isCurrent() is the state's suggested puzzle. It is not the view's current index, which shows
    // up as the focus ring below; a row can have both.
    if (m_state.isCurrent(entry))
        background = currentTheme().scheme.primaryContainer;
    painter->fillRect(row, background);
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = currentTheme().scheme.onSurface;
        hover.setAlphaF(0.04);
        painter->fillRect(row, hover);
    }
    if (m_compact)
        paintCompact(*painter, row, entry);
    else
        paintWide(*painter, row, entry);
    if (option.state & QStyle::State_HasFocus)
        paintFocusRing(*painter, QRectF(row).adjusted(2, 2, -2, -2), 6);
    painter->restore();
}

// Paints one wide row. Icons and bar come from titleParts; the title's right limit and the place
// of the status are derived from them here, as the status has no rectangle.
void LibraryRowDelegate::paintWide(QPainter &painter, const QRect &row, const Entry &entry) const {
    const Palette &colors = wordlark::palette();
    const Geometry g = geometry(row, false);
    const bool done = m_state.isDone(entry);
    paintCheckbox(painter, g.checkbox, done);

    painter.setFont(uiFont(13));
    painter.setPen(colors.softText);
    // Large system text can outgrow the column: elide rather than cut a digit in half.
    painter.drawText(g.date, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(dateText(entry), Qt::ElideRight, int(g.date.width())));

    const TitleParts parts = titleParts(row, entry);
    QFont titleFont = uiFont(14, m_state.isCurrent(entry) ? QFont::Bold : QFont::Medium);
    titleFont.setStrikeOut(done);
    painter.setFont(titleFont);
    painter.setPen(done ? mutedText() : colors.strongText);
    // Ends up one gap left of the leftmost part. It is used only when an icon is present, because
    // an icon directly follows the title.
    qreal extrasLeft = g.title.right();
    for (const QRectF &part : {parts.notes, parts.pdf, parts.bar}) {
        if (!part.isNull())
            extrasLeft = std::min(extrasLeft, part.left() - kStatusGap);
    }
    const QString status = m_state.status(entry);
    const QFontMetricsF statusMetrics(uiFont(12));
    // Without icons the status comes next, so its width and a gap are taken off too: a column
    // ending at 650 with a status 60 wide and no bar leaves the title up to 650 - 60 - 8 = 582.
    // With a bar, the same is counted back from the bar. With no extras the title has the whole
    // column.
    qreal titleRight = g.title.right();
    if (!parts.notes.isNull() || !parts.pdf.isNull())
        titleRight = extrasLeft;
    else if (!status.isEmpty())
        titleRight = (parts.bar.isNull() ? g.title.right() : parts.bar.left() - kStatusGap) -
                     statusMetrics.horizontalAdvance(status) - kStatusGap;
    else if (!parts.bar.isNull())
        titleRight = parts.bar.left() - kStatusGap;
    const QRectF titleRect(g.title.left(), g.title.top(), std::max(0.0, titleRight - g.title.left()),
                           g.title.height());
    const QString title = QFontMetricsF(titleFont).elidedText(entry.title, Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);

    if (!parts.notes.isNull())
        Icons::draw(painter, parts.notes, home_look::kNotes, colors.softText);
    if (!parts.pdf.isNull())
        Icons::draw(painter, parts.pdf, home_look::kPdf, QColor::fromRgb(kPink));
    if (!status.isEmpty()) {
        // The status follows the last thing drawn: the PDF icon, else the notes icon, else the end
        // of the title as elided, not as stored.
        qreal x = titleRect.left() + QFontMetricsF(titleFont).horizontalAdvance(title);
        if (!parts.pdf.isNull())
            x = parts.pdf.right();
        else if (!parts.notes.isNull())
            x = parts.notes.right();
        painter.setFont(uiFont(12));
        painter.setPen(colors.softText);
        // Two extra pixels keep rounding of the measured width from clipping the last letter.
        painter.drawText(QRectF(x + kStatusGap, g.title.top(), statusMetrics.horizontalAdvance(status) + 2,
                                g.title.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, status);
    }
    if (!parts.bar.isNull())
        paintProgressBar(painter, parts.bar, m_state.progressOf(entry));

    painter.setFont(uiFont(13));
    painter.setPen(colors.softText);
    painter.drawText(g.author, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(entry.author, Qt::ElideRight, int(g.author.width())));
    paintStars(painter, g.stars, m_state.stars(entry), emptyStars(entry));
}

// Paints the title on the first line and date, author, status and bar on the second. The stars are
// centred on the full height of the row.
void LibraryRowDelegate::paintCompact(QPainter &painter, const QRect &row, const Entry &entry) const {
    const Palette &colors = wordlark::palette();
    const Geometry g = geometry(row, true);
    const bool done = m_state.isDone(entry);
    paintCheckbox(painter, g.checkbox, done);

    QFont titleFont = uiFont(15, m_state.isCurrent(entry) ? QFont::Bold : QFont::Medium);
    titleFont.setStrikeOut(done);
    painter.setFont(titleFont);
    painter.setPen(done ? mutedText() : colors.strongText);
    painter.drawText(g.title, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(titleFont).elidedText(entry.title, Qt::ElideRight, g.title.width()));

    QString meta = dateText(entry);
    if (!entry.author.isEmpty())
        meta += QStringLiteral(" \u00B7 ") + entry.author;
    const QFont small = uiFont(12);
    const QFontMetricsF metrics(small);
    painter.setFont(small);
    painter.setPen(colors.softText);
    const qreal metaWidth = compactMetaWidth(g.date, entry);
    // The extra pixel, given to both the rectangle and the eliding, keeps a text that just fits
    // from being shortened by rounding.
    painter.drawText(QRectF(g.date.left(), g.date.top(), metaWidth + 1, g.date.height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(meta, Qt::ElideRight, metaWidth + 1));
    const QString status = m_state.status(entry);
    if (!status.isEmpty())
        painter.drawText(QRectF(g.date.left() + metaWidth + kStatusGap, g.date.top(),
                                metrics.horizontalAdvance(status) + 2, g.date.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, status);
    // The bar's place repeats the sum used above, meta width plus gap and status, so a change to
    // the one needs the same change to the other.
    const TitleParts parts = titleParts(row, entry);
    if (!parts.bar.isNull())
        paintProgressBar(painter, parts.bar, m_state.progressOf(entry));
    paintStars(painter, g.stars, m_state.stars(entry), emptyStars(entry));
}

// Finds the part under the pointer and gives its tip, or an empty string. The margins make small
// targets easier to hit: a 16 pixel icon reacts over 22 pixels, and the bar, 4 high, over 20.
QString LibraryRowDelegate::toolTipAt(const QRect &row, const Entry &entry, const QPoint &point) const {
    const TitleParts parts = titleParts(row, entry);
    if (!parts.notes.isNull() && parts.notes.adjusted(-3, -3, 3, 3).contains(point))
        return entry.notes;
    if (!parts.pdf.isNull() && parts.pdf.adjusted(-3, -3, 3, 3).contains(point))
        return QStringLiteral("PDF only");
    // Progress is a fraction, so 0.456 reads as "46% filled".
    if (!parts.bar.isNull() && parts.bar.adjusted(-2, -8, 2, 8).contains(point))
        return QString::number(qRound(m_state.progressOf(entry) * 100)) + QStringLiteral("% filled");
    return {};
}

bool LibraryRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Entry &entry = m_state.entries()[index.data(LibraryListModel::kEntryRole).toInt()];
    const QString tip = toolTipAt(option.rect, entry, event->pos());
    // Hiding matters when the pointer moves from a part to blank space in the same row; the old
    // tip would linger otherwise.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), plainToolTip(tip), view);
    // Marks the event as handled, also when there was no tip to show.
    return true;
}

// View.

LibraryListView::LibraryListView(LibraryListModel *model, bool compact, QWidget *parent)
    : QListView(parent), m_compact(compact) {
    // Set before the reset signals are connected below. The base class connects its own reset
    // handling here, and slots run in the order of connection, so restoreCurrent comes after the
    // base has cleared the current index and not before.
    setModel(model);
    setItemDelegate(new LibraryRowDelegate(model->state(), compact, this));
    // Holds because the delegate's sizeHint ignores the index. Rows of differing height would need
    // this switched off.
    setUniformItemSizes(true);
    // Nothing is ever selected; the keyboard works on the current index alone.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Puzzles"));
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &LibraryListView::rememberCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &LibraryListView::restoreCurrent);
    if (compact) {
        // The compact list is as tall as all its rows together, so it has nothing to scroll by
        // itself. fitHeight runs once now and again after each reset, when the number of rows may
        // have changed.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(model, &QAbstractItemModel::modelReset, this, &LibraryListView::fitHeight);
        fitHeight();
    }
}

void LibraryListView::keyPressEvent(QKeyEvent *event) {
    const QModelIndex index = currentIndex();
    // The keypad flag is dropped so that keypad digits and Enter count like the others. With Ctrl,
    // Alt or Meta held, the key goes to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!index.isValid() || (modifiers & ~Qt::ShiftModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    const int entryIndex = index.data(LibraryListModel::kEntryRole).toInt();
    const HomeState &state = static_cast<LibraryListModel *>(model())->state();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit doubleTapped(entryIndex);
    } else if (key == Qt::Key_Space) {
        emit tapped(entryIndex);
    } else if (key >= Qt::Key_0 && key <= Qt::Key_5) {
        // Keys 0 to 5 set the rating directly, with 0 for no stars. Unlike a click on a star,
        // pressing the same digit again does not clear it.
        emit starsChosen(entryIndex, key - Qt::Key_0);
    } else if (key == Qt::Key_D && modifiers == Qt::NoModifier) {
        // Sends the state wanted, the opposite of the present one, rather than a bare request to
        // toggle.
        emit doneToggled(entryIndex, !state.isDone(state.entries()[entryIndex]));
    } else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        const QRect row = visualRect(index);
        // There is no pointer position to go by, so the menu opens at the lower edge of the row, a
        // little in from the left.
        emit menuRequested(entryIndex, viewport()->mapToGlobal(QPoint(row.left() + 48, row.bottom())));
    } else {
        // Arrows, paging and the remaining keys keep the list's normal behaviour.
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LibraryListView::focusInEvent(QFocusEvent *event) {
    // Arriving by keyboard lands on the first row, so arrows and Enter work at once.
    if (!currentIndex().isValid() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    QListView::focusInEvent(event);
}

void LibraryListView::rememberCurrent() {
    const QModelIndex index = currentIndex();
    const auto *library = static_cast<LibraryListModel *>(model());
    m_currentStem = index.isValid() ? library->entryAt(index.row()).stem : QString();
}

void LibraryListView::restoreCurrent() {
    // The rows are rebuilt at every change: the keyboard stays on its puzzle.
    if (m_currentStem.isEmpty())
        return;
    const auto *library = static_cast<LibraryListModel *>(model());
    // Compares stems because row numbers may mean other puzzles after a reset. If the stem is no
    // longer among the filtered rows, no row becomes current, and focusInEvent picks the first one
    // when focus next arrives.
    for (int row = 0; row < library->rowCount(); ++row) {
        if (library->entryAt(row).stem == m_currentStem) {
            setCurrentIndex(library->index(row, 0));
            return;
        }
    }
}

void LibraryListView::fitHeight() {
    // Fixes minimum and maximum alike, so a layout can neither squeeze nor stretch the list;
    // without rows the height is 0.
    setFixedHeight(model()->rowCount() * LibraryRowDelegate::kCompactHeight);
}

QSize LibraryListView::sizeHint() const {
    if (m_compact)
        return QSize(360, model()->rowCount() * LibraryRowDelegate::kCompactHeight);
    return QListView::sizeHint();
}

void LibraryListView::mousePressEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Remembers where a left press began; -1 stands for no tap under way, which a press of another
    // button or on blank space also brings about.
    m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    QListView::mousePressEvent(event);
}

// A tap counts only if the left button comes up on the row where it went down. The checkbox is
// tested first, then the stars, and whatever remains is a tap on the row, so one release emits at
// most one signal.
void LibraryListView::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const bool tap = event->button() == Qt::LeftButton && index.isValid() && index.row() == m_pressedRow;
    // Cleared at each release, so one press cannot give two taps.
    m_pressedRow = -1;
    QListView::mouseReleaseEvent(event);
    if (!tap)
        return;
    const int entryIndex = index.data(LibraryListModel::kEntryRole).toInt();
    const HomeState &state = static_cast<LibraryListModel *>(model())->state();
    const Entry &entry = state.entries()[entryIndex];
    const LibraryRowDelegate::Geometry g = LibraryRowDelegate::geometry(visualRect(index), m_compact);
    // The box of 18 by 18 reacts over 38 by 42, which still ends before the title in compact rows
    // and before the date in wide ones.
    if (g.checkbox.adjusted(-10, -12, 10, 12).contains(point)) {
        emit doneToggled(entryIndex, !state.isDone(entry));
        return;
    }
    // starAt looks at the horizontal position alone, so the vertical reach, 8 pixels above and
    // below the stars, is tested separately.
    if (const int star = starAt(g.stars, point.x()); star && g.stars.adjusted(0, -8, 0, 8).contains(point)) {
        // Tapping the star that equals the present rating clears it: with 3 stars, the third gives
        // 0 and the fourth gives 4.
        emit starsChosen(entryIndex, star == state.stars(entry) ? 0 : star);
        return;
    }
    emit tapped(entryIndex);
}

// Qt sends this event in place of the second press, and a release still follows. Setting
// m_pressedRow here therefore decides whether that release counts as another tap.
void LibraryListView::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    if (m_compact) {
        // Compact rows have no double tap: the second click is treated like a first one.
        m_pressedRow = index.row();
        return;
    }
    const LibraryRowDelegate::Geometry g = LibraryRowDelegate::geometry(visualRect(index), false);
    // A quick second tap on the checkbox or the stars is a tap of its own.
    if (g.checkbox.adjusted(-10, -12, 10, 12).contains(point) ||
        g.stars.adjusted(0, -8, 0, 8).contains(point)) {
        m_pressedRow = index.row();
        return;
    }
    // m_pressedRow is still -1 from the first release, so the release to come adds no tap. The
    // first click has already emitted tapped() by now, and receivers get that signal before this
    // one.
    emit doubleTapped(index.data(LibraryListModel::kEntryRole).toInt());
}

void LibraryListView::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // The event gives its position relative to the viewport for the lookup and on the screen for
    // placing the menu.
    emit menuRequested(index.data(LibraryListModel::kEntryRole).toInt(), event->globalPos());
}

} // namespace wordlark

#include "moc_library_list.cpp"
