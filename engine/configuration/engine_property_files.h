// The engine property files read before any tool exists: "corvaneruntime.properties" in the
// working directory, whose entries join the engine properties without replacing any that are
// set, then "QuintaraConfiguration.properties" in the directory "user.dir" (default "."), whose
// entries replace existing values. A missing file is passed over; a file that cannot be read is
// logged and start-up goes on. Any thread.
#pragma once

namespace corvane::runtime {

// Reads both files now.
void readEnginePropertyFiles();

// Reads both files the first time it is called in the process; later calls do nothing.
void loadEnginePropertyFiles();

}  // namespace corvane::runtime
