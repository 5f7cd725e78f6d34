#pragma once

#include "game/clue_list.h"

#include <QWidget>

#include <functional>

namespace wordlark {

struct Word;

// One clue of the list: its number, its text and the other players on it.
class ClueTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNumberWidth = 30;
    static constexpr int kAvatarSize = 22;

    ClueTile(const Word &word, QWidget *parent = nullptr);

    const Word &word() const { return m_word; }
    const ClueTileLook &look() const { return m_look; }
    // `localColor` is the colour of this player's bar.
    void setLook(const ClueTileLook &look, const QColor &localColor);
    // What an avatar's tooltip says of a player's name.
    void setNameShown(std::function<QString(const QString &)> shown) { m_shownName = std::move(shown); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Where the avatar of the `index`th other player is drawn.
    QRect avatarRect(int index) const;

signals:
    void chosen(const wordlark::Word *word);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont clueFont() const;
    int textWidth(int width) const;

    const Word &m_word;
    ClueTileLook m_look;
    QColor m_localColor;
    std::function<QString(const QString &)> m_shownName;
};

} // namespace wordlark
