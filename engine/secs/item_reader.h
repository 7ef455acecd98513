// The item reader turns the body bytes of a received message into a tree of items. It reads
// from a buffer the caller owns and keeps alive, never past its end, allocates only for bytes
// that are present, and walks nested lists with its own bounded stack instead of recursion.
// One reader serves one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {

struct ItemReaderOptions {
  // Tolerate data that ends early: the missing item or list elements are left out.
  bool allowBrokenMessages = false;
  // Read format code 61 as I1.
  bool legacyCompatibility = false;
  // Lists nested deeper than this are refused.
  std::size_t maxListDepth = 64;

  // The options of the process-wide settings.
  static ItemReaderOptions fromSettings();
};

class ItemReader {
 public:
  explicit ItemReader(std::span<const std::uint8_t> buffer, std::size_t cursor = 0);
  ItemReader(std::span<const std::uint8_t> buffer, std::size_t cursor, ItemReaderOptions options);

  // Reads the item at the cursor and moves the cursor past it. Null when there is no item
  // (the cursor is at the end, or broken data is tolerated and ends inside the header).
  // Throws SecsException when the bytes do not form an item: "Message Size of 0 is invalid"
  // for a format byte without length bytes, "Could not create object SecsFormat" + octal code
  // for an item that cannot be loaded, and, unless broken data is tolerated, a description
  // when the data ends inside length bytes or before the last element of a list; a list nested
  // deeper than the limit is refused with a description as well.
  SecsFormatPtr readItem();

  std::size_t cursor() const noexcept { return cursor_; }
  bool atEnd() const noexcept { return cursor_ >= buffer_.size(); }

 private:
  struct Header {
    std::uint8_t octalCode;
    std::size_t length;
  };
  // Null when broken data is tolerated and the header is cut off.
  [[nodiscard]] std::optional<Header> readHeader();
  SecsFormatPtr readLeaf(const Header& header);

  std::span<const std::uint8_t> buffer_;
  std::size_t cursor_;
  ItemReaderOptions options_;
};

}  // namespace corvane::secs
