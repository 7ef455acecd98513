// The text of a tool's settings file in both directions: an ordered table of key and value
// written as the decoder document of a hash table, every byte fixed (lines, indentation, escapes,
// number texts), and the reader that takes such a text back. The reader only knows the elements
// the format has: it keeps no document type, expands no entity, and looks class names up in a
// fixed table of built-in kinds (the hash table and the colour) instead of acting on them.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dataflow/color.h"

namespace corvane::runtime {

// A value of the table. std::monostate is a missing value, written as an empty text element.
using XMLPropertyValue = std::variant<std::monostate, std::string, std::int32_t, double, bool,
                                      std::int8_t, dataflow::Color>;

struct XMLPropertyEntry {
  std::string key;
  XMLPropertyValue value;
};

// In the order the keys were first stored.
using XMLPropertyEntries = std::vector<XMLPropertyEntry>;

// The whole file text.
std::string encodeXMLProperties(const XMLPropertyEntries& entries);

struct XMLPropertyReading {
  XMLPropertyEntries entries;
  // False when the text is no well-formed document of the format: its entries are then not
  // to be trusted.
  bool wellFormed = false;
  // One line per thing that was passed over or refused, for the log.
  std::vector<std::string> problems;
};

XMLPropertyReading decodeXMLProperties(std::string_view text);

// The value as plain text, as a text setting takes it ("" for a missing value).
std::string textOf(const XMLPropertyValue& value);

}  // namespace corvane::runtime
