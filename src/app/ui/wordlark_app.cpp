#include "app/ui/wordlark_app.h"

namespace wordlark {

WordlarkApp::WordlarkApp(QWidget *parent) : QMainWindow(parent), m_settings(Settings::load()) {
    setWindowTitle(QStringLiteral("WORDLARK"));
    setMinimumSize(360, 480);
    resize(1200, 800);
}

} // namespace wordlark
