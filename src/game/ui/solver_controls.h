#pragma once

#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <optional>

namespace wordlark {

// The clue bar's pencil button: shows and toggles pencil mode. Pressing it
// emits toggled(); the page changes the mode and calls setOn().
class PencilButton : public QToolButton {
    Q_OBJECT
public:
    explicit PencilButton(bool compact, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setCompact(bool compact);

signals:
    void toggleRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    bool m_on = false;
    bool m_compact;
    bool m_dark = false; // the theme the icons were drawn for
};

// A white icon button of the page header, with an optional count badge.
class HeaderIcon : public QToolButton {
    Q_OBJECT
public:
    HeaderIcon(char16_t glyph, const QString &tooltip, QWidget *parent = nullptr);

    void setGlyph(char16_t glyph, const QString &tooltip);
    char16_t glyph() const { return m_glyph; }

    // No count: no badge.
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return m_count; }
    // A highlighted badge is green, otherwise amber.
    void setHighlighted(bool highlighted);
    QColor badgeColor() const;

    QSize sizeHint() const override { return QSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_glyph;
    std::optional<int> m_count;
    bool m_highlighted = false;
};

// A translucent white pill with a small icon and bold text, for the header.
// Digits take equal widths so a running timer does not jitter.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(char16_t glyph, const QString &text, QWidget *parent = nullptr);

    void setContent(char16_t glyph, const QString &text);
    QString text() const { return m_text; }
    char16_t glyph() const { return m_glyph; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal textWidth() const;

    char16_t m_glyph;
    QString m_text;
};

// The progress of the solve: a percentage, or a trophy and "Solved".
class ProgressChip : public Chip {
    Q_OBJECT
public:
    explicit ProgressChip(QWidget *parent = nullptr);

    // `progress` is a fraction 0..1.
    void setProgress(double progress, bool solved);
};

} // namespace wordlark
