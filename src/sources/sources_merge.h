#pragma once

#include "sources/sources_state.h"

namespace wordlark {

// Joins two sets of changes made to the same sources state: `mine` and
// `theirs` both started from `base` (the program and wordlark-tool fetch
// working on sources.json at the same time). What only one side changed is
// taken from that side; where both changed the same field, addresses seen
// are joined, tracked files and links are merged entry by entry, the later
// check time is kept and otherwise `mine` wins. A custom feed removed by
// either side stays removed, with its state.
SourcesState mergeSourcesStates(const SourcesState &base, const SourcesState &mine,
                                const SourcesState &theirs);

} // namespace wordlark
