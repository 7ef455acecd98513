// The engine's debug prints: lines on standard output selected by the engine property
// "corvane.debuglevel" (0 by default: none). Separate from the log file. Any thread.
#pragma once

#include <string_view>

namespace corvane::embedding {

// The current debug level; an unparsable property counts as 0.
int debugLevel();

// Writes `line` and a line feed to standard output when the debug level is at least `level`.
void debugPrint(int level, std::string_view line);

}  // namespace corvane::embedding
