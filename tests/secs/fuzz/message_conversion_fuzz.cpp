// Fuzz target of received messages: the first byte is the stream, the second the function,
// the rest the body. Reading, conversion against the catalogue structure (with its fallbacks),
// writing and the text form must end in a body or a SecsException, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/secs/secs_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::secs;
  if (size < 2) {
    return 0;
  }
  const int stream = data[0] & 0x7F;
  const int function = data[1];
  std::vector<std::uint8_t> raw{0, 1, static_cast<std::uint8_t>(stream),
                                static_cast<std::uint8_t>(function), 0, 0, 0, 0, 0, 1};
  raw.insert(raw.end(), data + 2, data + size);
  const SecsMsgPtr message = SecsMsg::createMsg(stream, function, std::move(raw));
  try {
    if (const SecsFormatPtr body = message->getData()) {
      body->getFormattedBytes();
    }
  } catch (const SecsException&) {
    // Bodies that fit no structure are refused; the plain items stay readable.
  }
  (void)message->toString();
  (void)message->getFormattedBytes();
  return 0;
}
