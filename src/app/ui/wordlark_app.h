#pragma once

#include "app/settings.h"

#include <QMainWindow>

#include <functional>
#include <optional>

namespace wordlark {

class Navigator;
class NoticeOverlay;
class SplashPage;

// The application's main window: the page stack (splash page at the bottom),
// the notices, the theme and the ways back. It loads the settings once and
// keeps them for the whole run.
class WordlarkApp : public QMainWindow {
    Q_OBJECT
public:
    // Makes a page given the settings record.
    using PageFactory = std::function<QWidget *(Settings &)>;

    // `personaName` is the Steam persona name, when known.
    explicit WordlarkApp(std::optional<QString> personaName = std::nullopt, QWidget *parent = nullptr);
    ~WordlarkApp() override;

    Settings &settings() { return m_settings; }
    Navigator *navigator() const { return m_navigator; }
    NoticeOverlay *notices() const { return m_notices; }
    SplashPage *splash() const { return m_splash; }

    // The page Play Now! opens (the home screen), wrapped so that Escape and
    // Backspace go back.
    void setHomePage(PageFactory factory) { m_home = std::move(factory); }
    // The page the splash page's About button opens; the button shows once it is set.
    void setAboutPage(PageFactory factory);

private:
    Settings m_settings;
    Navigator *m_navigator;
    NoticeOverlay *m_notices;
    SplashPage *m_splash;
    PageFactory m_home;
};

} // namespace wordlark
