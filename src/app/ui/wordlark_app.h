#pragma once

#include "app/settings.h"

#include <QMainWindow>

namespace wordlark {

// The application's main window. It loads the settings once and keeps them for
// the whole run.
class WordlarkApp : public QMainWindow {
    Q_OBJECT
public:
    explicit WordlarkApp(QWidget *parent = nullptr);

    Settings &settings() { return m_settings; }

private:
    Settings m_settings;
};

} // namespace wordlark
