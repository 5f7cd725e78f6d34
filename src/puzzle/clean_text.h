#pragma once

#include <QString>

namespace wordlark {

struct CleanTextOptions {
    bool multiline = false;
};

// The sanitiser for every text that comes from a file or the network: drops
// control and invisible characters, collapses whitespace, keeps at most one
// blank line between paragraphs (multiline) and stops at `limit` characters.
QString cleanText(const QString &text, int limit, CleanTextOptions options = {});

} // namespace wordlark
