// Reading the script and reply files named on the command line: the whole text, parsed before
// the link opens, so that a malformed file stops the program before anything is sent. Errors
// name the file, line and column. Called once at start.
#pragma once

#include <filesystem>
#include <memory>

#include "tools/secs-console/reply_table.h"
#include "tools/secs-console/script.h"

namespace corvane::console {

// Throw std::runtime_error("FILE: line L, column C: what was expected"), or naming why the file
// cannot be read.
Script loadScript(const std::filesystem::path& file);
std::shared_ptr<const ReplyTable> loadReplyTable(const std::filesystem::path& file);

}  // namespace corvane::console
