// The error of the SML reader: the text is not SML. It names the line and column (both from 1,
// columns counted in characters) where reading stopped and what was expected there, and says
// whether the text simply ended too early, so that an interactive caller can ask for more input.
// Plain value; any thread.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/common/error_kind.h"

namespace corvane::secs::sml {

class SmlError : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::SML_SYNTAX; }
  SmlError(std::size_t line, std::size_t column, const std::string& description, bool atEndOfText)
      : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                           description),
        line_(line),
        column_(column),
        description_(description),
        atEndOfText_(atEndOfText) {}

  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }
  // What was expected, without the position.
  const std::string& description() const noexcept { return description_; }
  // True when the text ended before the item or message was complete.
  bool atEndOfText() const noexcept { return atEndOfText_; }

 private:
  std::size_t line_;
  std::size_t column_;
  std::string description_;
  bool atEndOfText_;
};

}  // namespace corvane::secs::sml
