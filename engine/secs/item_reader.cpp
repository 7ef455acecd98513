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
  struct OpenList {
    std::shared_ptr<SecsFormat00> list;
    std::size_t announced;
    std::size_t remaining;
  };
  std::vector<OpenList> open;
  SecsFormatPtr root;
  while (true) {
    const std::optional<Header> header = atEnd() ? std::nullopt : readHeader();
    if (!header) {
      if (open.empty()) {
        return nullptr;
      }
      if (!options_.allowBrokenMessages) {
        const OpenList& innermost = open.back();
        throw SecsException("SecsFormat00: the data ends before element " +
                            std::to_string(innermost.announced - innermost.remaining + 1) + " of " +
                            std::to_string(innermost.announced));
      }
      // Tolerated: every open list keeps the elements that arrived.
      return root;
    }
    SecsFormatPtr item;
    std::shared_ptr<SecsFormat00> list;
    if (header->octalCode == kListCode) {
      if (open.size() >= options_.maxListDepth) {
        throw SecsException("SecsFormat00: lists nested deeper than " +
                            std::to_string(options_.maxListDepth) + " levels");
      }
      // Every element takes at least two bytes, so the data present bounds the reservation.
      list = std::make_shared<SecsFormat00>(std::min(header->length, (buffer_.size() - cursor_) / 2));
      item = list;
    } else {
      item = readLeaf(*header);
    }
    if (open.empty()) {
      root = std::move(item);
    } else {
      open.back().list->add(std::move(item));
      --open.back().remaining;
    }
    if (list && header->length > 0) {
      open.push_back({std::move(list), header->length, header->length});
      continue;
    }
    while (!open.empty() && open.back().remaining == 0) {
      open.pop_back();
    }
    if (open.empty()) {
      return root;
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
