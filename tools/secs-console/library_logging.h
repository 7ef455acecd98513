// The library's own log lines in the console: only errors, on standard error, so that the
// console's lines on standard output stay readable. Configured once at start.
#pragma once

namespace corvane::console {

void logLibraryErrorsToStandardError();
// For the program's end, when closing the link makes the library report what was asked for.
void silenceLibraryLogging();

}  // namespace corvane::console
