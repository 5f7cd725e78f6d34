#pragma once

#include <QObject>

#include <optional>

namespace wordlark {

// Whether the platform asks for animations to be turned off. Decorative loops
// (the Play Now! button) stop while it does.
class Motion : public QObject {
    Q_OBJECT
public:
    static Motion &instance();

    bool reduced() const;
    // Replaces what the platform says (tests, and a later user setting).
    void setReducedOverride(std::optional<bool> reduced);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Motion();
    std::optional<bool> m_override;
};

// `ms`, or 0 when the platform asks for no animations: an animation of that
// length jumps straight to its end.
int motionMs(int ms);

} // namespace wordlark
