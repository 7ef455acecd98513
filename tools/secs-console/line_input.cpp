/*
 * Chooses between libedit and plain std::getline once, at construction, by whether standard input
 * is a terminal.
 */
#include "tools/secs-console/line_input.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace corvane::console {

LineInput::LineInput() : editing_(isatty(STDIN_FILENO) == 1) {
  if (editing_) using_history();
}

std::optional<std::string> LineInput::read(const char* prompt) {
  if (!editing_) {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  // readline returns a malloc'ed line, hence std::free, or null at the end of the input.
  const std::unique_ptr<char, decltype(&std::free)> line(readline(prompt), &std::free);
  if (!line) return std::nullopt;
  if (*line) add_history(line.get());
  return std::string(line.get());
}

}  // namespace corvane::console
