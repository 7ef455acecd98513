// A table row of malformed console input and the check that it is refused with the line, the
// column and the words of what was expected. Shared by the script and reply-table tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/secs/sml/sml_error.h"

namespace corvane::console {

struct MalformedRow {
  const char* name;
  const char* text;
  std::size_t line;
  std::size_t column;
  const char* description;  // part of the description
};

// Parses row.text with `parse` and checks that it throws SmlError at the row's place.
template <typename Parse>
void expectRefused(Parse&& parse, const MalformedRow& row) {
  try {
    parse(std::string(row.text));
    FAIL() << "accepted";
  } catch (const secs::sml::SmlError& error) {
    EXPECT_EQ(error.line(), row.line) << error.what();
    EXPECT_EQ(error.column(), row.column) << error.what();
    EXPECT_NE(error.description().find(row.description), std::string::npos) << error.what();
  }
}

}  // namespace corvane::console
