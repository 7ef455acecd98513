/*
 * Parses length-prefixed binary items from a byte buffer into item objects in one forward pass.
 * readItem loops over headers: readHeader decodes the format byte and length, a list header pushes
 * an entry onto a local stack, and other codes go to readLeaf, which has the matching item class
 * load its bytes. A finished item joins the innermost open list and may complete that list and
 * those around it. The cursor is the shared state: readLeaf relies on readHeader having left it on
 * the first data byte.
 */
#include "engine/secs/item_reader.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/secs/secs_format.h"
#include "engine/secs/secs_format_pool.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

constexpr std::uint8_t kListCode = 000;
constexpr std::uint8_t kLegacyI1Code = 061;

// Writes the code's octal digits as a decimal number: 061 is 49, so 6 * 10 + 1 gives "61". Two
// digits are enough because readHeader leaves six bits, at most 077.
std::string octalText(std::uint8_t code) {
  return code < 010 ? std::to_string(code) : std::to_string((code >> 3) * 10 + (code & 7));
}

log4cxx::LoggerPtr logger() { return log4cxx::Logger::getLogger("ItemReader"); }

// The item of the code's class, loaded from the data; null when no item class reads the code
// (JIS-8 is never read). Creating and loading in one step costs no lookup of the class and no
// virtual call per item.
SecsFormatPtr readLeafItem(std::uint8_t octalCode, std::span<const std::uint8_t> bytes, std::size_t offset,
                           std::size_t length) {
  const auto load = [&]<class Item>(std::type_identity<Item>) -> SecsFormatPtr {
    auto item = makePooled<Item>();
    item->Item::setDataFromByteArray(bytes, offset, length);
    return item;
  };
  switch (static_cast<FormatCode>(octalCode)) {
    case FormatCode::Binary: return load(std::type_identity<SecsFormat10>{});
    case FormatCode::Boolean: return load(std::type_identity<SecsFormat11>{});
    case FormatCode::Ascii: return load(std::type_identity<SecsFormat20>{});
    case FormatCode::TwoByteText: return load(std::type_identity<SecsFormat22>{});
    case FormatCode::I8: return load(std::type_identity<SecsFormat30>{});
    case FormatCode::I1: return load(std::type_identity<SecsFormat31>{});
    case FormatCode::I2: return load(std::type_identity<SecsFormat32>{});
    case FormatCode::I4: return load(std::type_identity<SecsFormat34>{});
    case FormatCode::F8: return load(std::type_identity<SecsFormat40>{});
    case FormatCode::F4: return load(std::type_identity<SecsFormat44>{});
    case FormatCode::U8: return load(std::type_identity<SecsFormat50>{});
    case FormatCode::U1: return load(std::type_identity<SecsFormat51>{});
    case FormatCode::U2: return load(std::type_identity<SecsFormat52>{});
    case FormatCode::U4: return load(std::type_identity<SecsFormat54>{});
    // readItem handles lists before it calls readLeaf, so a list code is not expected here. Codes
    // outside the enumeration match no case and also end at the null below.
    case FormatCode::List:
    case FormatCode::Jis8: break;
  }
  return nullptr;
}

}  // namespace

ItemReaderOptions ItemReaderOptions::fromSettings() {
  const SecsSettings& settings = SecsSettings::instance();
  return {settings.allowBrokenMessages(), settings.legacyCompatibility(), settings.maxListDepth()};
}

ItemReader::ItemReader(std::span<const std::uint8_t> buffer, std::size_t cursor)
    : ItemReader(buffer, cursor, ItemReaderOptions::fromSettings()) {}

ItemReader::ItemReader(std::span<const std::uint8_t> buffer, std::size_t cursor,
                       ItemReaderOptions options)
    : buffer_(buffer), cursor_(cursor), options_(options) {}

SecsFormatPtr ItemReader::readItem() {
  // Open lists live on this stack rather than the call stack, so nesting costs no recursion.
  // Their elements gather in plain vectors, and each list is made once it is complete: nobody
  // else sees it before, so filling it needs none of the list's locking.
  struct OpenList {
    std::vector<SecsFormatPtr> elements;
    std::size_t announced;
  };
  std::vector<OpenList> open;
  while (true) {
    // readHeader reads the format byte unchecked, so the atEnd test must come first.
    const std::optional<Header> header = atEnd() ? std::nullopt : readHeader();
    if (!header) {
      if (open.empty()) {
        return nullptr;
      }
      if (!options_.allowBrokenMessages) {
        const OpenList& innermost = open.back();
        throw SecsException("SecsFormat00: the data ends before element " +
                            std::to_string(innermost.elements.size() + 1) + " of " +
                            std::to_string(innermost.announced));
      }
      // Tolerated: every open list keeps the elements that arrived.
      SecsFormatPtr closed;
      // Lists close from the innermost outwards, each becoming the last element of the one around
      // it. If the data stops after A in a list of 3 inside a list of 2, the result is a list
      // holding a list holding A.
      for (; !open.empty(); open.pop_back()) {
        std::vector<SecsFormatPtr>& elements = open.back().elements;
        if (closed) {
          elements.push_back(std::move(closed));
        }
        closed = makePooled<SecsFormat00>(std::move(elements));
      }
      return closed;
    }
    SecsFormatPtr item;
    if (header->octalCode == kListCode) {
      // The stack size is the number of lists around this one. With a limit of 64 the 65th level
      // is refused, and an empty list counts too because the test precedes the length check.
      if (open.size() >= options_.maxListDepth) {
        throw SecsException("SecsFormat00: lists nested deeper than " +
                            std::to_string(options_.maxListDepth) + " levels");
      }
      if (header->length > 0) {
        // Every element takes at least two bytes, so the data present bounds the reservation.
        OpenList& opened = open.emplace_back(OpenList{{}, header->length});
        opened.elements.reserve(std::min(header->length, (buffer_.size() - cursor_) / 2));
        continue;
      }
      item = makePooled<SecsFormat00>();
    } else {
      item = readLeaf(*header);
    }
    // The item completes every open list it fills up.
    while (!open.empty()) {
      OpenList& innermost = open.back();
      innermost.elements.push_back(std::move(item));
      if (innermost.elements.size() < innermost.announced) {
        break;
      }
      item = makePooled<SecsFormat00>(std::move(innermost.elements));
      open.pop_back();
    }
    if (open.empty()) {
      return item;
    }
  }
}

std::optional<ItemReader::Header> ItemReader::readHeader() {
  const std::uint8_t formatByte = buffer_[cursor_++];
  // The low two bits give the number of length bytes and the upper six the code: 0x41 means one
  // length byte and code 020.
  const std::size_t lengthBytes = formatByte & 0x03;
  if (lengthBytes == 0) {
    throw SecsException("Message Size of 0 is invalid");
  }
  if (buffer_.size() - cursor_ < lengthBytes) {
    if (options_.allowBrokenMessages) {
      cursor_ = buffer_.size();
      return std::nullopt;
    }
    throw SecsException("The data ends inside the length bytes of an item");
  }
  std::size_t length = 0;
  for (std::size_t i = 0; i < lengthBytes; ++i) {
    // Length bytes are big-endian: 01 02 gives 258. At most three of them keep the value below
    // 2^24.
    length = length << 8 | buffer_[cursor_++];
  }
  return Header{static_cast<std::uint8_t>(formatByte >> 2), length};
}

SecsFormatPtr ItemReader::readLeaf(const Header& header) {
  const std::uint8_t code = options_.legacyCompatibility && header.octalCode == kLegacyI1Code
                                ? static_cast<std::uint8_t>(FormatCode::I1)
                                : header.octalCode;
  try {
    SecsFormatPtr item = readLeafItem(code, buffer_, cursor_, header.length);
    if (!item) {
      throw SecsException("No item class for format code " + octalText(code));
    }
    // Moved only after the item has loaded, so a failure leaves the cursor on the first data byte.
    cursor_ += header.length;
    return item;
  } catch (const SecsException& failure) {
    // The specific cause goes to the debug log, while the caller gets the general message. Both
    // name the code from the header, not the legacy replacement: a failing 061 is reported as 61
    // even when read as I1.
    LOG4CXX_DEBUG(logger(), "Could not create object SecsFormat" << octalText(header.octalCode)
                                                                 << ": " << failure.what());
    throw SecsException("Could not create object SecsFormat" + octalText(header.octalCode));
  }
}

}  // namespace corvane::secs
