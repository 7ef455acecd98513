// The one-time unpack step: the directory "GEMHostRuntime_{hash}" under the system's temporary
// directory, with the resources the library carries ("log4j.properties") written afresh. The
// directory is the default resource path. Thread-safe; the work is done once per process.
#pragma once

#include <filesystem>
#include <string>

namespace corvane::front {

// The directory name: "GEMHostRuntime_" + SipHash-1-3 (keys 0) of `version` + 0xFF in decimal.
std::string unpackDirectoryName(const std::string& version);

// Runs the unpack step on first call and returns the unpack directory. Throws
// corvane::front::Failure (InternalError) when the directory cannot be made safe or a file
// cannot be written; every later call then repeats that failure.
std::filesystem::path unpackOnce();

}  // namespace corvane::front
