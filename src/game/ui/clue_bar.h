#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QToolButton;

namespace wordlark {

class ElidedText;
class PencilButton;
struct Word;

// The current clue above the grid, with the buttons for the previous and next
// clue, pencil mode and (wide) the clue list and the rebus.
class ClueBar : public QWidget {
    Q_OBJECT
public:
    ClueBar(bool compact, QWidget *parent = nullptr);

    void setWord(const Word *word);
    void setLocalColor(const QColor &color);
    void setPencilOn(bool on);
    void setPanelOpen(bool open);

    ElidedText *clueText() const { return m_clue; }
    QLabel *label() const { return m_label; }
    PencilButton *pencil() const { return m_pencil; }
    QToolButton *panelButton() const { return m_panel; }
    QToolButton *rebusButton() const { return m_rebus; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

signals:
    void panelToggled();
    void previousClue();
    void nextClue();
    void pencilToggled();
    void rebus();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *iconButton(char16_t glyph, const QString &tooltip);
    void recolor();

    bool m_compact;
    bool m_panelOpen = true;
    QColor m_localColor;
    QToolButton *m_panel = nullptr;
    QToolButton *m_previous;
    QLabel *m_label;
    ElidedText *m_clue;
    PencilButton *m_pencil;
    QToolButton *m_rebus = nullptr;
    QToolButton *m_next;
};

} // namespace wordlark
