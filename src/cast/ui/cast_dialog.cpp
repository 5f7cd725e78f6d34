/*
 * Builds the widgets for both forms of the dialog once, then shows the ones that fit the state.
 * Handlers change m_view, m_code, m_error, m_fetching or m_connecting and call refresh(), which
 * derives visibility, texts and the target list from these members and the caster. The real work
 * goes through the callbacks in Options: search(), fetchCode() and pickTarget() await it, keep a
 * failure as text and show it afterwards. Each checks a QPointer to the dialog after waiting,
 * because the dialog may be gone by then.
 */
#include "cast/ui/cast_dialog.h"

#include "app/ui/busy_indicator.h"
#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/segmented_choice.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "cast/tv_sharing.h"
#include "cast/ui/cast_target_card.h"
#include "game/ui/dialog_scroll.h"
#include "net/invitations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wordlark {

namespace {

QLabel *textLabel(QWidget *parent, int size, int weight = QFont::Normal) {
    auto *label = new QLabel(parent);
    // Device names and addresses come from the network.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(size, weight));
    return label;
}

QLabel *capsLabel(const QString &text, QWidget *parent) {
    QLabel *label = textLabel(parent, 12, QFont::Bold);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    label->setText(text);
    return label;
}

// Any value but mirror gets the party text, which matches the constructor's choice of starting
// view.
QString viewExplanation(const QString &view) {
    if (view == cast_views::mirror)
        return QStringLiteral("Follows your cursor and clue, like your own screen.");
    return QStringLiteral("The whole board, with everyone's clue and cursor in their color.");
}

} // namespace

// An unknown or empty view in the options starts as party, so the choice below has a matching
// segment to select.
CastDialog::CastDialog(QWidget *parent, Caster &caster, Options options)
    : DialogFrame(parent, QStringLiteral("Show on a TV")), m_caster(&caster), m_options(std::move(options)),
      m_view(m_options.view == cast_views::mirror ? cast_views::mirror : cast_views::party) {
    setObjectName(QStringLiteral("castDialog"));
    const Theme &theme = currentTheme();
    QVBoxLayout *column = addScrollingColumn(this, 520);
    column->setSpacing(10);
    QWidget *area = column->parentWidget();

    // Any TV with a web browser.
    m_browserLabel = capsLabel(QStringLiteral("ANY TV WITH A WEB BROWSER"), area);
    setTextColor(m_browserLabel, theme.palette.softText);
    column->addWidget(m_browserLabel);
    m_linkBox = new QFrame(area);
    m_linkBox->setObjectName(QStringLiteral("tvLinkBox"));
    m_linkBox->setStyleSheet(QStringLiteral("QFrame#tvLinkBox { background: %1; border-radius: 16px; }")
                                 .arg(theme.scheme.primaryContainer.name()));
    const QColor onBox = theme.scheme.onPrimaryContainer;
    auto *box = new QVBoxLayout(m_linkBox);
    box->setContentsMargins(18, 14, 18, 14);
    box->setSpacing(8);
    m_linkLine = textLabel(m_linkBox, 14);
    m_linkLine->setObjectName(QStringLiteral("tvLinkLine"));
    m_linkLine->setText(QStringLiteral("On the TV, open ") + m_options.tvPageUrl +
                        QStringLiteral(" in its web browser (Silk on Fire TV), then enter a code."));
    m_linkLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_linkLine, onBox);
    box->addWidget(m_linkLine);
    auto *getRow = new QHBoxLayout;
    getRow->setSpacing(10);
    m_getCode = new QPushButton(QStringLiteral("Get a code"), m_linkBox);
    m_getCode->setObjectName(QStringLiteral("getCodeButton"));
    style::setVariant(m_getCode, "filled");
    // In a QDialog, Enter can press an auto-default button; without this it could fetch a code the
    // user did not ask for.
    m_getCode->setAutoDefault(false);
    m_getCode->setCursor(Qt::PointingHandCursor);
    // The task is not awaited here. QCoro tasks start at once, and fetchCode() shows a failure in
    // the dialog rather than passing it on.
    connect(m_getCode, &QPushButton::clicked, this, [this] { fetchCode(); });
    m_codeSpinner = new BusyIndicator(22, m_linkBox);
    getRow->addWidget(m_getCode);
    getRow->addWidget(m_codeSpinner);
    getRow->addStretch(1);
    box->addLayout(getRow);

    m_codeBox = new QWidget(m_linkBox);
    auto *codeColumn = new QVBoxLayout(m_codeBox);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(4);
    m_openLabel = capsLabel(QStringLiteral("ON THE TV, OPEN"), m_codeBox);
    m_addressLine = textLabel(m_codeBox, 18, QFont::Bold);
    m_addressLine->setObjectName(QStringLiteral("tvAddressLine"));
    m_addressLine->setText(m_options.tvPageUrl);
    m_addressLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_enterLabel = capsLabel(QStringLiteral("AND ENTER"), m_codeBox);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(10);
    m_codeLine = textLabel(m_codeBox, 30, QFont::Bold);
    m_codeLine->setObjectName(QStringLiteral("tvCodeLine"));
    // textLabel() turns wrapping on, but a code broken over two lines would be hard to copy to the
    // TV.
    m_codeLine->setWordWrap(false);
    m_peek = new QPushButton(QStringLiteral("Hold to peek"), m_codeBox);
    m_peek->setObjectName(QStringLiteral("peekButton"));
    style::setVariant(m_peek, "tonal");
    m_peek->setAutoDefault(false);
    m_peek->setCursor(Qt::PointingHandCursor);
    // Only while held: pressing shows the code, letting go (or cancelling) hides it.
    connect(m_peek, &QPushButton::pressed, this, [this] { setPeeking(true); });
    connect(m_peek, &QPushButton::released, this, [this] { setPeeking(false); });
    codeRow->addWidget(m_codeLine);
    codeRow->addWidget(m_peek);
    codeRow->addStretch(1);
    m_pickLine = textLabel(m_codeBox, 14);
    m_pickLine->setText(QStringLiteral("Pick Party or Mirror on the TV."));
    // These labels sit on the primaryContainer box, so they take the color that the theme pairs
    // with it instead of the usual text color.
    for (QLabel *label : {m_openLabel, m_addressLine, m_enterLabel, m_codeLine, m_pickLine})
        setTextColor(label, onBox);
    codeColumn->addWidget(m_openLabel);
    codeColumn->addWidget(m_addressLine);
    codeColumn->addSpacing(4);
    codeColumn->addWidget(m_enterLabel);
    codeColumn->addLayout(codeRow);
    codeColumn->addWidget(m_pickLine);
    box->addWidget(m_codeBox);
    column->addWidget(m_linkBox);
    column->addSpacing(8);

    // Or a Chromecast.
    m_castLabel = capsLabel(QStringLiteral("OR A CHROMECAST"), area);
    setTextColor(m_castLabel, theme.palette.softText);
    column->addWidget(m_castLabel);
    m_viewChoice = new SegmentedChoice(
        {{QStringLiteral("Party"), cast_views::party}, {QStringLiteral("Mirror"), cast_views::mirror}}, area);
    m_viewChoice->setObjectName(QStringLiteral("viewChoice"));
    connect(m_viewChoice, &SegmentedChoice::chosen, this, &CastDialog::chooseView);
    column->addWidget(m_viewChoice);
    m_viewLine = textLabel(area, 13);
    m_viewLine->setObjectName(QStringLiteral("viewLine"));
    setTextColor(m_viewLine, theme.palette.softText);
    column->addWidget(m_viewLine);
    m_targets = new QWidget(area);
    m_targetsColumn = new QVBoxLayout(m_targets);
    m_targetsColumn->setContentsMargins(0, 4, 0, 0);
    m_targetsColumn->setSpacing(6);
    column->addWidget(m_targets);
    m_emptyBox = new QWidget(area);
    auto *emptyRow = new QHBoxLayout(m_emptyBox);
    emptyRow->setContentsMargins(0, 6, 0, 6);
    emptyRow->setSpacing(10);
    m_searchSpinner = new BusyIndicator(22, m_emptyBox);
    m_emptyLine = textLabel(m_emptyBox, 14);
    m_emptyLine->setObjectName(QStringLiteral("emptyLine"));
    emptyRow->addWidget(m_searchSpinner, 0, Qt::AlignTop);
    emptyRow->addWidget(m_emptyLine, 1);
    column->addWidget(m_emptyBox);

    m_errorLine = textLabel(area, 14);
    m_errorLine->setObjectName(QStringLiteral("castError"));
    setTextColor(m_errorLine, theme.scheme.error);
    column->addWidget(m_errorLine);
    column->addStretch(1);

    m_searchAgain = addAction(QStringLiteral("Search again"), ActionKind::Text, [this] { search(); });
    m_cancel = addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    // The stop callback is optional; without it the button just closes the dialog.
    m_stopCasting = addAction(QStringLiteral("Stop casting"), ActionKind::Text, [this] {
        if (m_options.stop)
            m_options.stop();
        accept();
    });
    m_done = addAction(QStringLiteral("Done"), ActionKind::Filled, QDialog::Accepted);

    // Covers a search starting or ending, targets appearing and the connection changing, as far as
    // the caster reports them through changed.
    connect(&caster, &Caster::changed, this, &CastDialog::refresh);
    // Sets the first visibility and texts. search() would refresh too, but it is skipped when a TV
    // is already connected, as that form hides the target list.
    refresh();
    if (!caster.connected())
        search();
}

void CastDialog::ask(QWidget *parent, Caster &caster, Options options) {
    acceptedModally(new CastDialog(parent, caster, std::move(options)));
}

// m_caster is a QPointer, so a caster destroyed while the dialog is open counts as not connected.
// refresh() relies on this before it reads the TV's name.
bool CastDialog::connectedForm() const {
    return m_caster && m_caster->connected();
}

// isVisibleTo() also works before the dialog itself is on screen. An error kept in m_error while a
// TV is connected is hidden, and reads as empty here.
QString CastDialog::errorText() const {
    return m_errorLine->isVisibleTo(this) ? m_errorLine->text() : QString();
}

// Looks at direct children, so a card that refreshTargets() has detached but not yet deleted is no
// longer counted.
QList<CastTargetCard *> CastDialog::targetCards() const {
    return m_targets->findChildren<CastTargetCard *>(QString(), Qt::FindDirectChildrenOnly);
}

void CastDialog::refresh() {
    const bool connected = connectedForm();
    setTitle(connected ? QStringLiteral("Casting to ") + m_caster->connected()->name
                       : QStringLiteral("Show on a TV"));
    // The view choice and its explanation are left out, because they serve both forms: before
    // casting and during it.
    for (QWidget *piece : std::initializer_list<QWidget *>{m_browserLabel, m_linkBox, m_castLabel, m_targets,
                                                           m_emptyBox, m_searchAgain, m_cancel})
        piece->setVisible(!connected);
    m_stopCasting->setVisible(connected);
    m_done->setVisible(connected);
    m_searchAgain->setEnabled(!(m_caster && m_caster->searching()));
    m_viewChoice->setValue(m_view);
    m_viewLine->setText(viewExplanation(m_view));
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(!connected && m_error.has_value());
    refreshLinkBox();
    refreshTargets();
    adjustSize();
}

// Moves through three states: the button, the button disabled beside a spinner while m_fetching,
// and the code. Nothing resets m_code, so once a code is known the button stays away for the life
// of the dialog.
void CastDialog::refreshLinkBox() {
    const bool known = m_code.has_value();
    m_linkLine->setVisible(!known);
    m_getCode->setVisible(!known);
    m_getCode->setEnabled(!m_fetching);
    m_codeSpinner->setVisible(!known && m_fetching);
    m_codeBox->setVisible(known);
    if (!known)
        return;
    // With streamer mode on, the code is masked until the button is held. With it off, the code
    // shows at once and the peek button is hidden.
    const bool hidden = m_options.streamerMode && !m_peeking;
    m_codeLine->setText(spacedCode(*m_code, hidden));
    m_peek->setVisible(m_options.streamerMode);
    m_peek->setIcon(Icons::icon(hidden ? icons::kVisibilityOff : icons::kVisibility,
                                currentTheme().scheme.onSecondaryContainer));
}

void CastDialog::refreshTargets() {
    // This can run inside a card's own clicked signal, by way of pickTarget() and showError(), so
    // the card must not be deleted on the spot. Detaching it takes it out of the layout and
    // targetCards() now, and deleteLater() frees it once control is back in the event loop.
    for (CastTargetCard *card : targetCards()) {
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    const QList<CastTarget> targets = m_caster ? m_caster->targets() : QList<CastTarget>{};
    for (const CastTarget &target : targets) {
        // The cards are new on each refresh, so the one being connected is found again by its id.
        auto *card = new CastTargetCard(target, m_connecting && m_connecting->id == target.id, m_targets);
        card->setEnabled(!m_connecting);
        // Captures a copy, since the loop's reference points into a local list that is gone when
        // the click comes.
        connect(card, &CastTargetCard::clicked, this, [this, target] { pickTarget(target); });
        m_targetsColumn->addWidget(card);
    }
    const bool searching = m_caster && m_caster->searching();
    // Narrows what refresh() set just before, so this has to run after its loop. With one target
    // found during a search, the box and its spinner are hidden although the search goes on.
    m_emptyBox->setVisible(targets.isEmpty() && !connectedForm());
    m_searchSpinner->setVisible(searching);
    m_emptyLine->setText(searching ? QStringLiteral("Looking for Chromecasts\u2026")
                                   : QStringLiteral("No Chromecasts found. Make sure the TV is on and on the "
                                                    "same Wi-Fi as this device."));
}

// Refreshes the link box alone, so holding the button neither rebuilds the cards nor resizes the
// dialog.
void CastDialog::setPeeking(bool peeking) {
    m_peeking = peeking;
    refreshLinkBox();
}

// Also serves as the redraw after other changes: callers set m_fetching or m_connecting first, and
// nullopt clears an old error.
void CastDialog::showError(const std::optional<QString> &text) {
    m_error = text;
    refresh();
}

// Choosing the current view again does nothing, so the setting is not saved and sent a second
// time.
void CastDialog::chooseView(const QString &view) {
    if (view == m_view)
        return;
    m_view = view;
    if (m_options.changeView)
        m_options.changeView(view);
    refresh();
}

QCoro::Task<> CastDialog::search() {
    if (!m_caster)
        co_return;
    const QPointer<CastDialog> self(this);
    showError(std::nullopt);
    std::optional<QString> failure;
    try {
        co_await m_caster->search();
    } catch (const std::exception &error) {
        failure = failureText(QStringLiteral("Could not cast"), error);
    }
    if (self && failure)
        showError(failure);
}

QCoro::Task<> CastDialog::fetchCode() {
    // One fetch at a time. An empty callback is refused too, as calling an empty std::function
    // throws.
    if (m_fetching || !m_options.getCode)
        co_return;
    const QPointer<CastDialog> self(this);
    m_fetching = true;
    showError(std::nullopt);
    std::optional<QString> code;
    std::optional<QString> failure;
    try {
        code = co_await m_options.getCode();
    } catch (const std::exception &error) {
        failure = failureText(QStringLiteral("Could not cast"), error);
    }
    if (!self)
        co_return;
    // Cleared before showError() so that its refresh brings the button back. After a failure the
    // user can then try again.
    m_fetching = false;
    if (code)
        m_code = code;
    showError(failure);
}

// The target is taken by value: showError() below replaces the cards, and the clicked card's
// handler goes with its own copy while the connection is still being made.
QCoro::Task<> CastDialog::pickTarget(CastTarget target) {
    // A second pick is ignored until the first one ends.
    if (m_connecting || !m_options.pick)
        co_return;
    const QPointer<CastDialog> self(this);
    m_connecting = target;
    showError(std::nullopt);
    std::optional<QString> failure;
    try {
        co_await m_options.pick(target);
    } catch (const std::exception &error) {
        failure = failureText(QStringLiteral("Could not cast"), error);
    }
    if (!self)
        co_return;
    // Reset before showError(), whose refresh then enables the cards again and drops the spinner.
    // On success the dialog closes instead.
    m_connecting.reset();
    if (!failure) {
        accept();
        co_return;
    }
    showError(failure);
}

} // namespace wordlark

#include "moc_cast_dialog.cpp"
