// Reads one HSMS message (header and body, without the length field) from a byte channel under
// the inter-character time-out T8. The first byte is awaited without limit so an idle
// connection costs nothing; the buffer grows with the bytes that arrive, never from the
// announced length alone. Any failure is a SecsCommunicationsFailureException, because a byte
// stream that lost its framing cannot be resynchronised. Called on the connection's read thread
// (or a thread polling for it).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/secs/hsms/byte_channel.h"

namespace corvane::secs::hsms {

struct FrameLimits {
  std::uint32_t maxMessageLength = 2'147'483'647;
  std::chrono::milliseconds t8{10'000};
};

// Who reports the T8 event (20008).
struct EventSource {
  const void* source = nullptr;
  std::string text;
};

std::vector<std::uint8_t> readFrame(ByteChannel& channel, const FrameLimits& limits,
                                    const EventSource& reporter);

}  // namespace corvane::secs::hsms
