#pragma once

#include <QWidget>

class QVariantAnimation;

namespace wordlark {

// The grid with, over it, a scrim and a drawer sliding in from the left edge.
// The drawer is as wide as 88 % of the window, at most 360.
class GridStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDrawerMaxWidth = 360;
    static constexpr double kDrawerShare = 0.88;
    static constexpr double kScrimOpacity = 0.4;

    GridStack(QWidget *grid, QWidget *parent = nullptr);

    QWidget *drawer() const { return m_drawer; }
    QWidget *scrim() const { return m_scrim; }
    // The widget shown in the drawer (taken over while it is there).
    void setDrawerContent(QWidget *content);
    void setOpen(bool open, bool animate = true);
    bool isOpen() const { return m_open; }
    int drawerWidth() const;

signals:
    void scrimTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_grid;
    QWidget *m_scrim;
    QWidget *m_drawer;
    QWidget *m_content = nullptr;
    QVariantAnimation *m_slide;
    QVariantAnimation *m_fade;
    double m_shown = 0; // 0 closed, 1 open
    double m_scrimShown = 0;
    bool m_open = false;
};

} // namespace wordlark
