// The console's input lines: with a terminal on standard input, read with line editing and
// history (libedit); otherwise read plainly, without prompts, so that input can be piped in.
// One reader per program, used by the input loop's thread only.
#pragma once

#include <optional>
#include <string>

namespace corvane::console {

class LineInput {
 public:
  LineInput();

  // The next line without its line break; absent at the end of the input.
  std::optional<std::string> read(const char* prompt);

 private:
  bool editing_;
};

}  // namespace corvane::console
