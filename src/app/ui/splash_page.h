#pragma once

#include "app/settings.h"
#include "app/ui/navigator.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace wordlark {

class PlayNowButton;
class PageKeys;

// The first page: the logo, the player's name and the Play Now! button, on the
// splash art.
class SplashPage : public Page {
    Q_OBJECT
public:
    // Opens the next page and calls `closed` once that page has been closed.
    using PlayAction = std::function<void(std::function<void()> closed)>;

    // `personaName` is the Steam persona name when known.
    SplashPage(Settings &settings, std::optional<QString> personaName, PlayAction play,
               QWidget *parent = nullptr);

    // What the About button opens; the button shows only once there is one.
    void setAboutAction(std::function<void()> about);
    QPushButton *aboutButton() const { return m_about; }

    QLineEdit *nameField() const { return m_name; }
    PlayNowButton *playButton() const { return m_play; }
    QLabel *invitationLine() const { return m_invitation; }

    // Side of the application icon for a window of this size: 0.28 of the
    // shorter side, kept between 96 and 180.
    static int iconSide(const QSize &window);

    // Saves the name (a random one when the field is empty) and opens the next page.
    void play();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showInvitation();

    Settings &m_settings;
    PlayAction m_playAction;
    QWidget *m_icon;
    QLineEdit *m_name;
    QLabel *m_invitation;
    PlayNowButton *m_play;
    QPushButton *m_about;
    std::function<void()> m_aboutAction;
};

} // namespace wordlark
