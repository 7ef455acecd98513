// The few operating-system services the library needs beyond the C++ standard library, kept in
// one place so the rest of the code stays portable. Every descriptor opened here is
// close-on-exec, so a child process never inherits the library's files. Any thread.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// The value of an environment variable, or nothing when it is not set.
[[nodiscard]] std::optional<std::string> environmentVariable(const char* name);

// Creates `dir` (its parent must exist) readable and writable by the current user only, or
// accepts it when it exists already. Throws std::runtime_error with a reason when the path is
// not a real directory (a symbolic link included), is owned by another user, or is writable by
// anyone else: files written there later must not be open to tampering.
void ensurePrivateDirectory(const std::filesystem::path& dir);

// Creates or truncates `file` and writes all of `content`, never following a symbolic link at
// the last component. Throws std::runtime_error with the system's reason on failure.
void writeFileNoFollow(const std::filesystem::path& file, std::string_view content);

// Makes every block of a mebibyte or more come straight from the system and go straight back
// when freed. Otherwise the allocator, having seen one large block freed, serves later large
// blocks from its heaps and keeps their pages: one large message would raise the process's
// size for good. Idempotent.
void returnLargeBlocksToTheSystem();

// The local time of `time`. The time zone is read once per process, not per call: the standard
// call re-reads the zone file every time, a file system look-up per date text.
[[nodiscard]] std::tm localTime(std::time_t time);

// Names the calling thread for debuggers and system tools; the name is cut to what the
// system allows.
void setCurrentThreadName(std::string_view name);

}  // namespace corvane::platform
