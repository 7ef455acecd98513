// The gateway's own log: one line per event on standard error, with the local time, written whole
// so that lines of different threads never mix. Any thread may call it. Secrets never reach it:
// callers pass only texts they built from names, addresses and counts.
#pragma once

#include <string_view>

namespace corvane::mqtt {

void logLine(std::string_view text);

}  // namespace corvane::mqtt
