#pragma once

#include "sources/sources_state.h"

#include <QUrl>

namespace wordlark::test {

// A catalog address on loopback where nothing listens: checks fail at once.
inline QUrl noCatalog() {
    return QUrl(QStringLiteral("http://127.0.0.1:1/sources.json"));
}

// Keeps the source checks of a home screen on this machine: switches the
// built-in sources (on the maker's site) off in the sources file beside the
// settings that WORDLARK_SETTINGS names.
inline void switchOffBuiltInSources() {
    SourcesState state = SourcesState::load();
    for (const PuzzleSource &source : builtInCatalog())
        state.of(source.id).on = false;
    state.save();
}

} // namespace wordlark::test
