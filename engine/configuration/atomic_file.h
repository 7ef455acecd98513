// Writing a file so that no reader, and no crash, ever sees half of it: the content goes to a
// uniquely named temporary file in the same directory (never through a symbolic link, not
// inherited by child processes), which is then renamed over the file. Any thread; callers
// serialise writers of one file.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::runtime {

// Throws std::runtime_error or std::filesystem::filesystem_error with the reason; the
// temporary file is removed then and the old file stays.
void replaceFile(const std::filesystem::path& file, std::string_view content);

}  // namespace corvane::runtime
