/*
 * Makes labels, tooltips and window titles show text literally, each by the means Qt offers for
 * it: a fixed text format, escaping, or a doubled placeholder.
 */
#include "app/ui/plain_label.h"

#include <QTextDocument>

namespace wordlark {

PlainLabel::PlainLabel(QWidget *parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString &text, QWidget *parent) : QLabel(parent) {
    // The format is set before the text, so the text is never taken for rich text, even briefly.
    setTextFormat(Qt::PlainText);
    setText(text);
}

PlainLabel *wrappedLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new PlainLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QString plainToolTip(const QString &text) {
    // Tooltips take text that looks like markup for markup: only that needs escaping.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainWindowTitle(QWidget *window, const QString &title) {
    // Qt shows a doubled placeholder as one literal "[*]": "a[*]b" is passed on as "a[*][*]b".
    window->setWindowTitle(QString(title).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

} // namespace wordlark

#include "moc_plain_label.cpp"
