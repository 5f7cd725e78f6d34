#pragma once

namespace wordlark {

// Makes the solver's painted widgets (the grid, the star rating) known to
// screen readers through their own accessible interfaces; once is enough.
void installSolverAccessibility();

} // namespace wordlark
