#pragma once

#include "puzzle/puz_file.h"

#include <QWidget>

namespace wordlark {

// A small picture of a puzzle's grid for the library's cards, in fixed colours
// (only the circles follow the theme's primary colour).
class GridPreview : public QWidget {
    Q_OBJECT
public:
    explicit GridPreview(const PuzFile &puzzle, QWidget *parent = nullptr);

    void setPuzzle(const PuzFile &puzzle);
    // Width / height of the puzzle.
    qreal aspectRatio() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Whether clue numbers show at this width (at least 11 units per square).
    bool showsNumbers(qreal width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    PuzFile m_puzzle;
    QList<int> m_numbers;
};

} // namespace wordlark
