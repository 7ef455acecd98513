// Fuzz target of the item reader: any bytes end in items or a SecsException, and every item
// read writes back to bytes that read to the same item, with a text form and a JSON form that
// parses. The first byte picks the reader options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"

namespace {

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void checkItem(const corvane::secs::SecsFormatPtr& item) {
  using namespace corvane::secs;
  const std::vector<std::uint8_t> written = item->getFormattedBytes();
  ItemReaderOptions strict;
  strict.maxListDepth = 1024;  // what was read once must read again
  const SecsFormatPtr again = ItemReader(written, 0, strict).readItem();
  check(again != nullptr && again->getFormattedBytes() == written);
  (void)item->toString();
  check(nlohmann::json::accept(JSONEncodeDecode::secsFormatToJSON(*item)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::secs;
  if (size == 0) {
    return 0;
  }
  ItemReaderOptions options;
  options.allowBrokenMessages = (data[0] & 0x01) != 0;
  options.legacyCompatibility = (data[0] & 0x02) != 0;
  options.maxListDepth = 1 + (data[0] >> 2);
  ItemReader reader(std::span(data + 1, size - 1), 0, options);
  try {
    while (!reader.atEnd()) {
      const SecsFormatPtr item = reader.readItem();
      if (item == nullptr) {
        break;
      }
      checkItem(item);
    }
  } catch (const SecsException&) {
    // Malformed input is refused; that is the expected outcome for most inputs.
  }
  return 0;
}
