#pragma once

#include <QObject>
#include <QString>

namespace wordlark {

enum class ThemeMode { System, Light, Dark };

// "system", "light" or "dark"; any other text means the system's choice.
ThemeMode themeModeNamed(const QString &name);
QString themeModeName(ThemeMode mode);

// The application-wide theme mode. The frame recolours every window when it
// changes.
class ThemeChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ThemeMode mode() const { return m_mode; }
    void setMode(ThemeMode mode);

signals:
    void changed(wordlark::ThemeMode mode);

private:
    ThemeMode m_mode = ThemeMode::System;
};

ThemeChoice &themeChoice();

} // namespace wordlark
