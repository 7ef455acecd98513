// The engine's own log lines in corvane-equipment: only errors, on standard error, so that the
// program's lines on standard output stay readable and scripts can read them. Configured once,
// before the engine starts a thread.
#pragma once

namespace corvane::equipment {

void logEngineErrorsToStandardError();

}  // namespace corvane::equipment
