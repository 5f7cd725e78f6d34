#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace wordlark {

// The touch keyboard of the solver page: the 26 letters, REBUS, backspace and
// switch direction. It keeps no state and never takes the keyboard focus.
class OnScreenKeyboard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeyHeight = 46;

    explicit OnScreenKeyboard(QWidget *parent = nullptr);

signals:
    void letter(const QString &letter);
    void backspace();
    void rebus();
    void switchDirection();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One key: a raised rounded tile with a label or an icon.
class KeyButton : public QAbstractButton {
    Q_OBJECT
public:
    // `glyph` 0 shows `label`; an accent key uses the primary container colour.
    KeyButton(const QString &label, char16_t glyph, bool accent, QWidget *parent = nullptr);

    bool isAccent() const { return m_accent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_glyph;
    bool m_accent;
};

} // namespace wordlark
