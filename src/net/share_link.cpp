/*
 * Replaces the system clipboard's contents with the given text.
 */
#include "net/share_link.h"

#include <QClipboard>
#include <QGuiApplication>

namespace wordlark {

bool shareLink(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    return true;
}

} // namespace wordlark
