// Fuzz target of the SML reader. The first byte picks what the rest is: SML items, SML messages,
// or the bytes of a message body. Any text ends in items or an SmlError; whatever was read is
// written as SML that reads back to the same text and the same wire bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/secs/secs_format.h"
#include "engine/secs/sml/sml_reader.h"
#include "engine/secs/sml/sml_writer.h"

namespace {

using namespace corvane::secs;

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The wire form, or empty when the item cannot be written (too long, no converter).
std::vector<std::uint8_t> wireOf(const SecsFormat& item) {
  try {
    return item.getFormattedBytes();
  } catch (const SecsException&) {
    return {};
  }
}

void checkItem(const SecsFormat& item) {
  const std::string text = sml::writeItem(item);
  const SecsFormatPtr again = sml::parseItem(text);  // an SmlError here escapes and fails the run
  check(sml::writeItem(*again) == text);
  check(wireOf(*again) == wireOf(item));
}

void readItems(std::string_view text) {
  sml::SmlReader reader(text);
  while (const SecsFormatPtr item = reader.readItem()) {
    checkItem(*item);
  }
}

void readMessages(std::string_view text) {
  sml::SmlReader reader(text);
  while (const auto message = reader.readMessage()) {
    const std::string written = sml::writeMessage(*message);
    check(sml::writeMessage(sml::parseMessage(written)) == written);
  }
}

void readBody(std::span<const std::uint8_t> bytes) {
  try {
    if (const SecsFormatPtr item = readItem(bytes)) {
      checkItem(*item);
    }
  } catch (const SecsException&) {
    // Bytes that are no item: nothing to write.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 3) {
      case 0: readItems(text); break;
      case 1: readMessages(text); break;
      default: readBody(std::span(data + 1, size - 1)); break;
    }
  } catch (const sml::SmlError& error) {
    check(error.line() >= 1 && error.column() >= 1);
  }
  return 0;
}
