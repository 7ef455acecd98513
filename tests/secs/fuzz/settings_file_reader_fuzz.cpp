// Fuzz target of the tool settings file reader: any bytes end in a reading (entries and the
// problems passed over), never a crash; the entries taken write a file that reads back to the
// same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/configuration/xml_property_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::runtime;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const XMLPropertyReading reading = decodeXMLProperties(text);
  const std::string written = encodeXMLProperties(reading.entries);
  const XMLPropertyReading again = decodeXMLProperties(written);
  // Compared as written text: a NaN double equals itself only there.
  if (!again.wellFormed || !again.problems.empty() || encodeXMLProperties(again.entries) != written) {
    std::abort();
  }
  return 0;
}
