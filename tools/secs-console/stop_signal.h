// Being told to stop: SIGINT (Ctrl-C) or SIGTERM, as a demo or a test sends it to the console's
// process id. A console that stays up catches both from its start, so that a stop never meets
// the program half-way; without that the signals end the program as they always do. The
// handler only raises a flag; the main thread looks at it while it waits.
#pragma once

#include <chrono>

namespace corvane::console {

// From now on SIGINT and SIGTERM only raise the flag. Called once, on the main thread.
void catchStopSignals();

// True once a caught signal has arrived.
bool stopRequested();

// Sleeps for `duration`, or less when a stop is requested meanwhile; true when it slept fully.
bool sleepUnlessStopped(std::chrono::milliseconds duration);

// Returns once a stop has been requested.
void waitForStopSignal();

}  // namespace corvane::console
