// Where the console's lines go: standard output and, when asked, a log file that gets the same
// lines. Every entry starts with the local time to the millisecond; an entry of several lines
// (a message in SML) is written in one piece, so entries from the read thread and the input
// loop never interleave. Owned by the program; any thread may print.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string_view>

#include "engine/secs/secs_msg.h"

namespace corvane::console {

enum class Direction { Sent, Received };

class ConsolePrinter {
 public:
  explicit ConsolePrinter(std::ostream& out) : out_(out) {}

  // Appends to `file`; throws std::runtime_error when it cannot be opened.
  void openLog(const std::filesystem::path& file);

  // "2026-12-22 19:20:01.123 " and the text; further lines of the text follow as they are.
  void print(std::string_view text);

  // "... sent [00000005] S1F13 W", the body in SML and the full stop.
  void message(Direction direction, secs::SecsMsg& message);

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::ofstream log_;
};

// The entry for a message without the time: direction, system bytes and the message in SML.
std::string messageText(Direction direction, secs::SecsMsg& message);

}  // namespace corvane::console
