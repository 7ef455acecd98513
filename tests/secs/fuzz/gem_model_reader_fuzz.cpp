// Fuzz target of the GEM model reader: any text ends in a model or a GemModelJsonError, and a
// model read writes a document that reads back to a model writing the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/gem/gem_model_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::gem;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string written;
  try {
    written = writeGemHostModelJSON(readGemHostModelJSON(text));
  } catch (const GemModelJsonError&) {
    return 0;  // refused, with its reason
  }
  // What the library wrote itself must never be refused, nor change on a second pass.
  if (writeGemHostModelJSON(readGemHostModelJSON(written)) != written) {
    std::abort();
  }
  return 0;
}
