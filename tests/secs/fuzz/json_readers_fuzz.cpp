// Fuzz target of the JSON readers: any text ends in items or one of the readers' documented
// errors, and every list read writes a JSON text that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::secs;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto list = JSONEncodeDecode::decodeSecsFormat00(text);
    const std::string written = JSONEncodeDecode::secsFormat00ToJSON(*list);
    if (!nlohmann::json::accept(written)) {
      std::abort();
    }
    (void)list->getFormattedBytes();
  } catch (const JsonUpdateFailedException&) {
  } catch (const SecsException&) {
    // An item too large to write.
  }
  try {
    (void)JSONEncodeDecode::decodeMessage(text);
  } catch (const JsonUpdateFailedException&) {
  } catch (const nlohmann::json::exception&) {
  }
  try {
    (void)JSONEncodeDecode::decodeDVVALs(text);
  } catch (const JsonUpdateFailedException&) {
  }
  return 0;
}
