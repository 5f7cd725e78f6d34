/*
 * Lets the user set a range of days by typing in two date fields or by clicking twice on a
 * calendar. The two fields hold the range itself, and m_pickingLast only remembers whether the
 * next click may end it. Clicks go through pickDay, typed dates through the dateChanged handlers,
 * and both end in setRange, which updates the fields, the hint and the calendar marks together.
 * Turning the calendar page repaints the marks, because they cover just the days around the month
 * on show.
 */
#include "library/ui/date_range_dialog.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"
#include "library/ui/library_dialog_pieces.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace wordlark {

namespace {

// A fixed locale keeps month and day names in the language of the dialog's own labels, whatever
// the system uses.
const QLocale &english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QDateEdit *makeDateField(QWidget *parent, QDate earliest, QDate latest) {
    auto *field = new QDateEdit(parent);
    field->setLocale(english());
    field->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
    field->setCalendarPopup(false);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setFont(uiFont(15));
    field->setMinimumWidth(150);
    // An invalid date means no bound on that side, and the field keeps its default limit.
    if (earliest.isValid())
        field->setMinimumDate(earliest);
    if (latest.isValid())
        field->setMaximumDate(latest);
    return field;
}

} // namespace

DateRangeDialog::DateRangeDialog(QWidget *parent, std::optional<DateRange> current, QDate earliest,
                                 QDate latest)
    : DialogFrame(parent, QStringLiteral("Choose dates"), icons::kDateRange),
      m_first(makeDateField(this, earliest, latest)), m_last(makeDateField(this, earliest, latest)),
      m_calendar(new QCalendarWidget(this)), m_hint(makeNote(QString(), this)) {
    setObjectName(QStringLiteral("dateRangeDialog"));
    fitDialogWidth(this, 420);
    const Theme &theme = currentTheme();

    m_first->setObjectName(QStringLiteral("firstDay"));
    m_last->setObjectName(QStringLiteral("lastDay"));
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(4);
    fields->addWidget(makeSectionHeading(QStringLiteral("From"), this), 0, 0);
    fields->addWidget(makeSectionHeading(QStringLiteral("To"), this), 0, 1);
    fields->addWidget(m_first, 1, 0);
    fields->addWidget(m_last, 1, 1);
    content()->addLayout(fields);

    m_calendar->setObjectName(QStringLiteral("rangeCalendar"));
    m_calendar->setLocale(english());
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setFont(uiFont(14));
    // The same bounds as the fields, so a day picked here is not clamped when it is written to
    // them.
    if (earliest.isValid())
        m_calendar->setMinimumDate(earliest);
    if (latest.isValid())
        m_calendar->setMaximumDate(latest);
    // Weekends look like other days; only the chosen range stands out.
    QTextCharFormat plain;
    plain.setForeground(theme.scheme.onSurface);
    for (auto day : {Qt::Saturday, Qt::Sunday})
        m_calendar->setWeekdayTextFormat(day, plain);
    QTextCharFormat header;
    header.setForeground(theme.scheme.onSurfaceVariant);
    header.setFontWeight(QFont::DemiBold);
    header.setBackground(theme.palette.background);
    m_calendar->setHeaderTextFormat(header);
    // The button is looked up by the name Qt gives it internally, so it may not be found; the
    // calendar then keeps its own arrow.
    if (auto *previous = m_calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(Icons::icon(icons::kChevronLeft, theme.scheme.onSurfaceVariant));
    if (auto *next = m_calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(Icons::icon(icons::kChevronRight, theme.scheme.onSurfaceVariant));
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: transparent; }"
                       "QCalendarWidget QToolButton { color: %1; font-weight: 600; padding: 6px 10px; }"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }"
                       "QCalendarWidget QAbstractItemView { background: %2; color: %1; border: none;"
                       " border-radius: 12px; selection-background-color: %3; selection-color: %4; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %5; }"
                       "QCalendarWidget QSpinBox { background: %2; color: %1; }")
            .arg(cssColor(theme.scheme.onSurface), cssColor(theme.palette.background),
                 cssColor(theme.scheme.primary), cssColor(theme.scheme.onPrimary),
                 cssColor(theme.scheme.outline)));
    content()->addWidget(m_calendar);
    content()->addWidget(m_hint);

    addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    addAction(QStringLiteral("Apply"), ActionKind::Filled, QDialog::Accepted);

    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::pickDay);
    // Covers days chosen with Enter, which do not arrive as clicks.
    connect(m_calendar, &QCalendarWidget::activated, this, &DateRangeDialog::pickDay);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DateRangeDialog::paintRange);
    // A typed first day past the last one pulls the last along: with Mar 3 to Mar 10, typing Mar
    // 12 gives Mar 12 to Mar 12. Typing also drops a half-made calendar pick, so the next click
    // starts a new range.
    connect(m_first, &QDateEdit::dateChanged, this, [this](QDate first) {
        m_pickingLast = false;
        setRange(first, std::max(first, m_last->date()));
    });
    // The mirror case: a last day before the first moves the first back to it.
    connect(m_last, &QDateEdit::dateChanged, this, [this](QDate last) {
        m_pickingLast = false;
        setRange(std::min(last, m_first->date()), last);
    });

    // With no current range the whole span from earliest to latest is offered. A missing start
    // becomes today, and a missing or earlier end becomes the start, so setRange gets its days in
    // order.
    QDate first = current ? current->first : earliest;
    QDate last = current ? current->second : latest;
    if (!first.isValid())
        first = QDate::currentDate();
    if (!last.isValid() || last < first)
        last = first;
    setRange(first, last);
    // Selecting from code does not emit clicked or activated, so this does not count as a pick.
    m_calendar->setSelectedDate(last);
    m_calendar->setFocus();
}

DateRange DateRangeDialog::range() const {
    return {m_first->date(), m_last->date()};
}

// The first click starts a one-day range and the second ends it, unless it falls before the start.
// Clicking Mar 10 gives Mar 10 to Mar 10; then Mar 15 gives Mar 10 to Mar 15, while Mar 7 would
// start again at Mar 7 and still wait for a last day.
void DateRangeDialog::pickDay(QDate day) {
    if (!day.isValid())
        return;
    const bool starting = !m_pickingLast || day < m_first->date();
    // Set before setRange, which chooses the hint text from it.
    m_pickingLast = starting;
    setRange(starting ? day : m_first->date(), day);
    m_calendar->setSelectedDate(day);
}

// Expects first not to be after last; the callers see to that.
void DateRangeDialog::setRange(QDate first, QDate last) {
    {
        // Without the blockers, setDate would run the dateChanged handlers, which clear
        // m_pickingLast and call back into setRange while only one field is updated.
        const QSignalBlocker blockFirst(m_first);
        const QSignalBlocker blockLast(m_last);
        m_first->setDate(first);
        m_last->setDate(last);
    }
    m_hint->setText(m_pickingLast ? QStringLiteral("Now pick the last day.")
                                  : QStringLiteral("Pick the first day on the calendar, then the last."));
    paintRange();
}

void DateRangeDialog::paintRange() {
    // Only the month on show is marked, so a range of years stays cheap.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    // The grid also shows days of the neighbouring months, hence the margins: for March 2024 the
    // marks can run from Feb 23 to Apr 15. A range outside that window leaves from after to, and
    // the loop marks nothing.
    const QDate from = std::max(shown.addDays(-7), m_first->date());
    const QDate to = std::min(shown.addMonths(1).addDays(14), m_last->date());
    const Theme &theme = currentTheme();
    QTextCharFormat inRange;
    inRange.setBackground(theme.scheme.primaryContainer);
    inRange.setForeground(theme.scheme.onPrimaryContainer);
    for (QDate day = from; day <= to; day = day.addDays(1))
        m_calendar->setDateTextFormat(day, inRange);
}

std::optional<DateRange> askDateRange(QWidget *parent, std::optional<DateRange> current, QDate earliest,
                                      QDate latest) {
    // range() has a value even in a cancelled dialog, so an empty answer can't come from this
    // lambda, only from askModally.
    return askModally(new DateRangeDialog(parent, current, earliest, latest),
                      [](DateRangeDialog &dialog) { return std::optional<DateRange>(dialog.range()); });
}

} // namespace wordlark

#include "moc_date_range_dialog.cpp"
