#pragma once

#include <QLabel>

namespace wordlark {

// A label that shows its text exactly as it stands. Titles, authors, notes, names and
// paths come from files, feeds, peers and the file system; a plain QLabel would guess
// that text starting with markup is rich text and fetch the images it names.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);
};

// A plain label in `font` that wraps its words.
PlainLabel *wrappedLabel(const QString &text, const QFont &font, QWidget *parent);

// A tooltip that shows `text` exactly as it stands (tooltips guess at markup too).
QString plainToolTip(const QString &text);

// Sets a window title that shows `title` exactly as it stands ("[*]" is otherwise the
// placeholder for the unsaved-changes mark).
void setPlainWindowTitle(QWidget *window, const QString &title);

} // namespace wordlark
