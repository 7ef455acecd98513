// The engine's debug prints: lines on standard output selected by the engine property
// "corvane.debuglevel" (0 by default: none). Separate from the log file. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace corvane::embedding {

// The current debug level; an unparsable property counts as 0.
int debugLevel();

// Writes `line` and a line feed to standard output when the debug level is at least `level`.
void debugPrint(int level, std::string_view line);

// The same for a line that costs work to make: `makeLine` runs only when the line is printed.
template <class MakeLine>
  requires std::is_invocable_r_v<std::string, MakeLine&>
void debugPrint(int level, MakeLine&& makeLine) {
  if (debugLevel() < level) return;
  const std::string line = makeLine();
  debugPrint(level, std::string_view(line));
}

}  // namespace corvane::embedding
