#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace wordlark {

class Settings;

// What the solver page shows of the shared game it runs. The page's session
// keeps it up to date; without a session it stays solo.
struct SharingStatus {
    enum class Role { solo, host, client };

    Role role = Role::solo;
    bool global = false;           // a host online, through the relay
    bool lan = false;              // a host on the local network
    QString hostName;              // a client's host, as this user wants names shown
    int playerCount = 1;           // everyone in the session, this side included
    bool assists = false;          // a client follows the host's assists…
    bool autocheck = false;        // …and automatic checking
    std::optional<QString> tvName; // the TV the game is shown on

    bool isClient() const { return role == Role::client; }
    // A client, or a host that others can join (not one that only feeds a TV).
    bool inSharedGame() const { return isClient() || (role == Role::host && (global || lan)); }
};

// A question with a confirm label, asked before something that cannot be undone.
struct Question {
    QString title;
    QString message;
    QString confirmLabel;
};

// Check and reveal are offered (the host decides for a client).
bool assistsOn(const SharingStatus &status, const Settings &settings);
// Typed letters are checked at once.
bool autocheckOn(const SharingStatus &status, const Settings &settings);

// The count on the Players button: the session's players, or 1 alone or while
// only a TV watches.
int playersBadgeCount(const SharingStatus &status);

// What to ask before going back, or nothing when the page may simply close.
std::optional<Question> leaveQuestion(const SharingStatus &status);

// The subtitle under the title of the wide header.
QString wideSubtitle(const SharingStatus &status, const std::optional<QString> &dateLabel,
                     const QString &author);

// The status line of the compact header: `progressText` ("42%" or "Solved"),
// then the time when shown, then the sharing state.
QString compactStatusLine(const QString &progressText, const std::optional<QString> &timeText,
                          const SharingStatus &status);

// The separator of header parts.
QString headerSeparator();

} // namespace wordlark
