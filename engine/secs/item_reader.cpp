#include "engine/secs/item_reader.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/secs/secs_format.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

constexpr std::uint8_t kListCode = 000;
constexpr std::uint8_t kLegacyI1Code = 061;

std::string octalText(std::uint8_t code) {
  return code < 010 ? std::to_string(code) : std::to_string((code >> 3) * 10 + (code & 7));
}

std::optional<FormatCode> itemClassCode(std::uint8_t octalCode) {
  return formatCodeFromNumber((octalCode >> 3) * 10 + (octalCode & 7));
}

log4cxx::LoggerPtr logger() { return log4cxx::Logger::getLogger("ItemReader"); }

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
      for (; !open.empty(); open.pop_back()) {
        std::vector<SecsFormatPtr>& elements = open.back().elements;
        if (closed) {
          elements.push_back(std::move(closed));
        }
        closed = std::make_shared<SecsFormat00>(std::move(elements));
      }
      return closed;
    }
    SecsFormatPtr item;
    if (header->octalCode == kListCode) {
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
      item = std::make_shared<SecsFormat00>();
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
      item = std::make_shared<SecsFormat00>(std::move(innermost.elements));
      open.pop_back();
    }
    if (open.empty()) {
      return item;
    }
  }
}

std::optional<ItemReader::Header> ItemReader::readHeader() {
  const std::uint8_t formatByte = buffer_[cursor_++];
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
    length = length << 8 | buffer_[cursor_++];
  }
  return Header{static_cast<std::uint8_t>(formatByte >> 2), length};
}

SecsFormatPtr ItemReader::readLeaf(const Header& header) {
  const std::uint8_t code = options_.legacyCompatibility && header.octalCode == kLegacyI1Code
                                ? static_cast<std::uint8_t>(FormatCode::I1)
                                : header.octalCode;
  try {
    const std::optional<FormatCode> itemCode = itemClassCode(code);
    if (!itemCode) {
      throw SecsException("No item class for format code " + octalText(code));
    }
    SecsFormatPtr item = createSecsFormat(*itemCode);
    item->setDataFromByteArray(buffer_, cursor_, header.length);
    cursor_ += header.length;
    return item;
  } catch (const SecsException& failure) {
    LOG4CXX_DEBUG(logger(), "Could not create object SecsFormat" << octalText(header.octalCode)
                                                                 << ": " << failure.what());
    throw SecsException("Could not create object SecsFormat" + octalText(header.octalCode));
  }
}

}  // namespace corvane::secs
