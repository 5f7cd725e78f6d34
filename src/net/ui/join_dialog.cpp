/*
 * Offers three ways into a game, by code, by a card for a game found on the network and by
 * address, and ends with a joined ClientSession. All three go through awaitJoin(), which shows the
 * busy state, waits, stores the session in m_session and accepts the dialog. While m_busy is set,
 * the join coroutines return at once. The dialog may be deleted during a join, so coroutines that
 * use members after a wait first test a QPointer to it. ask() must take the session before
 * deleting the dialog, as the destructor closes one left behind.
 */
#include "net/ui/join_dialog.h"

#include "app/palette.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "game/ui/dialog_scroll.h"
#include "net/shown_names.h"
#include "net/ui/code_prompt.h"
#include "net/ui/game_card.h"
#include "net/ui/player_avatar.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrent>

namespace wordlark {

namespace {

const QString kCodeHint = QStringLiteral("Game codes are 6 letters and numbers, like B1YY0Z.");
const QString kAddressHint =
    QStringLiteral("Enter the address shown on the host's Players screen, like 192.168.1.20:52814.");

QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(16, QFont::DemiBold));
    return label;
}

QLabel *line(const QString &text, QWidget *parent, int size = 13) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette().softText.name()));
    return label;
}

// The first address of a host name or a literal address; none when it does
// not resolve. The lookup runs off the window's thread.
QCoro::Task<std::optional<QHostAddress>> resolve(QString host) {
    if (const QHostAddress literal(host); !literal.isNull())
        co_return literal;
    // fromName() blocks until the lookup ends, so it runs on a worker thread with its own copy of
    // the name.
    QFuture<QList<QHostAddress>> lookup =
        QtConcurrent::run([host] { return QHostInfo::fromName(host).addresses(); });
    const QList<QHostAddress> addresses = co_await lookup;
    if (addresses.isEmpty())
        co_return std::nullopt;
    co_return addresses.first();
}

} // namespace

// m_browser is built from m_options because the parameter has been moved from by then. This needs
// m_options declared before m_browser in the class.
JoinDialog::JoinDialog(QWidget *parent, Settings &settings, Options options)
    : DialogFrame(parent, QStringLiteral("Join a game")), m_settings(settings), m_options(std::move(options)),
      m_browser(m_options.browser) {
    setObjectName(QStringLiteral("joinDialog"));
    QVBoxLayout *column = addScrollingColumn(this, 520);
    column->setSpacing(10);
    QWidget *area = column->parentWidget();

    // By code.
    column->addWidget(heading(QStringLiteral("Join with a game code"), area));
    auto *codeRow = new QHBoxLayout;
    m_codeField = new QLineEdit(area);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setPlaceholderText(QStringLiteral("B1YY0Z"));
    m_codeField->setMaxLength(6);
    // Unfinished codes must be acceptable to the validator, since QLineEdit emits returnPressed
    // only for acceptable input. With {6}, Enter on B1YY would do nothing; with {0,6} it reaches
    // joinByCode() and its hint.
    m_codeField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,6}")), m_codeField));
    m_codeField->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    m_codeField->setFont(uiFont(18, QFont::DemiBold));
    // textEdited comes from typing and not from setText(), so this handler doesn't trigger itself.
    // setText() moves the cursor to the end: typing a after B1 in B1YY gives B1aYY with the cursor
    // at 3, and setting B1AYY moves it to 5, so it is put back.
    connect(m_codeField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int cursor = m_codeField->cursorPosition();
            m_codeField->setText(text.toUpper());
            m_codeField->setCursorPosition(cursor);
        }
    });
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] { joinByCode(); });
    m_codeButton = new QPushButton(QStringLiteral("Join"), area);
    style::setVariant(m_codeButton, "filled");
    // A QDialog clicks an auto-default button on Enter, so with this on, Enter in the address
    // field could also start a join by code.
    m_codeButton->setAutoDefault(false);
    connect(m_codeButton, &QPushButton::clicked, this, [this] { joinByCode(); });
    codeRow->addWidget(m_codeField, 1);
    codeRow->addWidget(m_codeButton);
    column->addLayout(codeRow);
    column->addWidget(
        line(QStringLiteral("For games hosted with Global. The host finds the code under Players."), area));
    column->addSpacing(8);

    // On the network.
    column->addWidget(heading(QStringLiteral("Games hosted on your network"), area));
    m_browserError = line(QString(), area);
    m_browserError->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    column->addWidget(m_browserError);
    m_games = new QWidget(area);
    m_gamesColumn = new QVBoxLayout(m_games);
    m_gamesColumn->setContentsMargins(0, 0, 0, 0);
    m_gamesColumn->setSpacing(6);
    column->addWidget(m_games);
    m_looking = line(QStringLiteral("Looking for games\u2026"), area, 14);
    m_lookingHint = line(QStringLiteral("The host picks Local Wi-Fi under Players while solving."), area);
    column->addWidget(m_looking);
    column->addWidget(m_lookingHint);
    column->addSpacing(8);

    // By address.
    column->addWidget(heading(QStringLiteral("Or join by address"), area));
    auto *addressRow = new QHBoxLayout;
    m_addressField = new QLineEdit(area);
    m_addressField->setObjectName(QStringLiteral("addressField"));
    m_addressField->setPlaceholderText(QStringLiteral("192.168.1.20:52814"));
    connect(m_addressField, &QLineEdit::returnPressed, this, [this] { joinByAddress(); });
    m_addressButton = new QPushButton(QStringLiteral("Join"), area);
    style::setVariant(m_addressButton, "tonal");
    m_addressButton->setAutoDefault(false);
    connect(m_addressButton, &QPushButton::clicked, this, [this] { joinByAddress(); });
    addressRow->addWidget(m_addressField, 1);
    addressRow->addWidget(m_addressButton);
    column->addLayout(addressRow);

    m_busyBar = new QProgressBar(area);
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    m_busyBar->setAccessibleName(QStringLiteral("Joining"));
    m_busyBar->hide();
    column->addWidget(m_busyBar);
    m_error = line(QString(), area, 14);
    m_error->setObjectName(QStringLiteral("joinError"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);

    // Connected before start(), so that a change reported during the start isn't missed.
    connect(&m_browser, &GameBrowser::changed, this, &JoinDialog::refreshGames);
    m_browser.start();
    if (m_options.code)
        m_codeField->setText(m_options.code->toUpper());
    refreshGames();
}

JoinDialog::~JoinDialog() {
    m_browser.dispose();
    if (m_session)
        m_session->close();
}

// exec() runs a nested event loop in which the parent may delete the dialog, hence the guard. The
// session is moved out before the delete. After a cancel it is null, and a join still under way
// closes its late session in awaitJoin().
std::unique_ptr<ClientSession> JoinDialog::ask(QWidget *parent, Settings &settings, Options options) {
    auto *dialog = new JoinDialog(parent, settings, std::move(options));
    const QPointer<JoinDialog> guard(dialog);
    dialog->exec();
    if (!guard)
        return nullptr;
    std::unique_ptr<ClientSession> session = dialog->takeSession();
    delete dialog;
    return session;
}

void JoinDialog::showEvent(QShowEvent *event) {
    DialogFrame::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // After the first frame, so the dialog is seen joining.
    if (m_options.code)
        QTimer::singleShot(0, this, [this] { joinByCode(); });
}

// isVisible() is also false while the dialog itself is hidden, so an error set then reads as
// empty.
QString JoinDialog::errorText() const {
    return m_error->isVisible() ? m_error->text() : QString();
}

QList<GameCard *> JoinDialog::gameCards() const {
    return m_games->findChildren<GameCard *>(QString(), Qt::FindDirectChildrenOnly);
}

void JoinDialog::refreshGames() {
    for (GameCard *card : gameCards()) {
        card->hide();
        // Detached at once, as deleteLater() waits for the event loop and gameCards() would still
        // find the old card under m_games.
        card->setParent(nullptr);
        card->deleteLater();
    }
    const std::optional<QString> &failure = m_browser.error();
    m_browserError->setText(failure.value_or(QString()));
    m_browserError->setVisible(failure.has_value());
    const QList<GameAnnouncement> games = m_browser.games();
    for (const GameAnnouncement &game : games) {
        const GameInfo &info = *game.info;
        const QString host = shownName(m_settings, info.host);
        const QString subtitle = host + QStringLiteral("  \u00B7  ") + QString::number(info.players) + u' ' +
                                 (info.players == 1 ? QStringLiteral("player") : QStringLiteral("players"));
        // An outdated game with a code still shows the lock, but a click on it goes on without the
        // code prompt.
        const bool needsCode = info.code && !game.outdated;
        auto *card = new GameCard(PlayerAvatar::letterOf(info.host), playerColor(info.color),
                                  info.title.isEmpty() ? QStringLiteral("Untitled puzzle") : info.title,
                                  subtitle, info.code, m_games);
        // setBusy() reaches just the cards that exist when it runs, so cards built during a join
        // take their state from m_busy.
        card->setEnabled(!m_busy);
        connect(card, &GameCard::clicked, this,
                [this, address = game.address.toString(), port = quint16(game.port), needsCode, host] {
                    join(address, port, needsCode, host);
                });
        m_gamesColumn->addWidget(card);
    }
    m_looking->setVisible(games.isEmpty() && !failure);
    m_lookingHint->setVisible(games.isEmpty() && !failure);
    // Grows with the list, up to most of the window's height.
    adjustSize();
}

// The flag stops the join methods, and the disabled widgets show it. Cancel isn't among them, so a
// slow join can be abandoned.
void JoinDialog::setBusy(bool busy) {
    m_busy = busy;
    m_busyBar->setVisible(busy);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_codeField, m_codeButton, m_addressField, m_addressButton})
        widget->setEnabled(!busy);
    for (GameCard *card : gameCards())
        card->setEnabled(!busy);
}

void JoinDialog::showError(const QString &text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Takes a function instead of a running task, so that the join starts after the busy state is set
// and the previous error is cleared.
QCoro::Task<> JoinDialog::awaitJoin(std::function<QCoro::Task<std::unique_ptr<ClientSession>>()> start) {
    const QPointer<JoinDialog> self(this);
    setBusy(true);
    showError({});
    std::unique_ptr<ClientSession> session;
    QString failure;
    try {
        QCoro::Task<std::unique_ptr<ClientSession>> joining = start();
        session = co_await joining;
    } catch (const std::exception &error) {
        failure = failureText(QStringLiteral("Could not join"), error);
    }
    // The dialog may have been cancelled and deleted during the wait, so no member may be touched
    // before this test. A session that comes too late is closed, as nobody will take it.
    if (!self) {
        if (session)
            session->close();
        co_return;
    }
    setBusy(false);
    if (!session) {
        showError(failure);
        co_return;
    }
    // Stored before accept(), which ends exec() and lets ask() take it.
    m_session = std::move(session);
    accept();
}

QCoro::Task<> JoinDialog::joinByCode() {
    if (m_busy)
        co_return;
    // Converted again because text set with setText() bypasses the typing handler: b1yy0z becomes
    // B1YY0Z. B1YY has 4 characters, so it gets the hint and no join starts.
    const QString code = m_codeField->text().trimmed().toUpper();
    if (code.size() != 6) {
        showError(kCodeHint);
        co_return;
    }
    QCoro::Task<> joining = awaitJoin([this, code] {
        return ClientSession::joinCode(code, m_settings.playerName, m_settings.playerColorIndex(),
                                       m_options.relay);
    });
    co_await joining;
}

QCoro::Task<> JoinDialog::joinByAddress() {
    if (m_busy)
        co_return;
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9.]+|[A-Za-z0-9.-]+)\\s*:\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(m_addressField->text());
    const uint port = match.hasMatch() ? match.captured(2).toUInt() : 0;
    if (!match.hasMatch() || port == 0 || port > 65535) {
        showError(kAddressHint);
        co_return;
    }
    const QPointer<JoinDialog> self(this);
    setBusy(true);
    showError({});
    std::optional<GameInfo> info;
    std::optional<QHostAddress> address;
    // Stays the answer when the name doesn't resolve or the exception isn't a UserError.
    QString failure = QStringLiteral("No WORDLARK game answered at that address.");
    try {
        address = co_await resolve(match.captured(1));
        if (address)
            info = co_await askGameInfo(*address, quint16(port), m_options.lan);
    } catch (const UserError &error) {
        failure = error.message();
    } catch (const std::exception &) {
        // Not a sentence of ours: the general answer.
    }
    if (!self)
        co_return;
    // Cleared before join(), which returns at once while m_busy is set. There is no wait between
    // the two, so no other join can start there.
    setBusy(false);
    if (!info) {
        showError(failure);
        co_return;
    }
    co_await join(address->toString(), quint16(port), info->code, shownName(m_settings, info->host));
}

QCoro::Task<> JoinDialog::join(QString address, quint16 port, bool needsCode, QString hostName) {
    if (m_busy)
        co_return;
    const QPointer<JoinDialog> self(this);
    QString code;
    if (needsCode) {
        // The prompt runs its own event loop, in which the dialog can be deleted. Cancelling the
        // prompt ends the join quietly, with no error line.
        const std::optional<QString> typed = askGameCode(this, hostName);
        if (!self || !typed)
            co_return;
        code = *typed;
    }
    QCoro::Task<> joining = awaitJoin([this, address, port, code] {
        return ClientSession::join(address, port, m_settings.playerName, m_settings.playerColorIndex(), code,
                                   m_options.lan);
    });
    co_await joining;
}

} // namespace wordlark

#include "moc_join_dialog.cpp"
