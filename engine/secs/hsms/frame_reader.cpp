/*
 * Reads one length-prefixed frame in two stages: the length field, then as many bytes as it
 * announces. Both stages go through readFully, which signals a timeout or an end of stream by two
 * private types that readFrame turns into the exception text for that stage. A T8 expiry is also
 * posted as an event for the given source.
 */
#include "engine/secs/hsms/frame_reader.h"

#include <algorithm>
#include <array>
#include <span>

#include <log4cxx/logger.h>

#include "engine/secs/hsms/hsms_exceptions.h"
#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/secs_event.h"

namespace corvane::secs::hsms {

namespace {

// Step by which the buffer grows: an announced length of 200,000 is read as three chunks of 65,536
// bytes and one of 3,392.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr const char* kT8Text = "Communications Failure:HSMS Network Character Timeout. ";

log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("HSMSConnectionManager");
  return instance;
}

struct T8Expired {};
struct EndOfStream {};

// Fills `into` completely; each arrival restarts the T8 wait.
void readFully(ByteChannel& channel, std::span<std::uint8_t> into, std::chrono::milliseconds t8) {
  while (!into.empty()) {
    // T8 limits the gap between arrivals, not the whole frame, so a long message may take many
    // times T8 as long as bytes keep coming.
    if (!channel.waitReadable(t8)) throw T8Expired{};
    const auto count = channel.readSome(into);
    if (count == 0) throw EndOfStream{};
    into = into.subspan(count);
  }
}

void reportT8(const EventSource& reporter) {
  postSecsEvent(reporter.source, reporter.text, SecsEvent::T8_TIMEOUT_ERROR, "T8 Timeout");
}

}  // namespace

std::vector<std::uint8_t> readFrame(ByteChannel& channel, const FrameLimits& limits,
                                    const EventSource& reporter) {
  std::array<std::uint8_t, kLengthSize> lengthBytes{};
  // The first read waits without limit and takes what has come of the length field.
  const auto first = channel.readSome(lengthBytes);
  if (first == 0) throw SecsCommunicationsFailureException("End of Stream reached on Socket");
  try {
    // When the first read already brought the whole length field, the rest is an empty span and
    // this returns at once.
    readFully(channel, std::span(lengthBytes).subspan(first), limits.t8);
  } catch (const T8Expired&) {
    reportT8(reporter);
    throw SecsCommunicationsFailureException("Error reading length bytes.");
  } catch (const EndOfStream&) {
    throw SecsCommunicationsFailureException("Error reading length bytes.");
  }

  // Big-endian: 00 00 01 00 gives 256. A set top bit makes the value negative, so the check
  // against the header size refuses it too.
  const auto length = static_cast<std::int32_t>((std::uint32_t{lengthBytes[0]} << 24) |
                                                (std::uint32_t{lengthBytes[1]} << 16) |
                                                (std::uint32_t{lengthBytes[2]} << 8) |
                                                std::uint32_t{lengthBytes[3]});
  // A length that cannot hold a header, or beyond the limit, means the framing is lost.
  if (length < static_cast<std::int32_t>(kHeaderSize) ||
      static_cast<std::uint32_t>(length) > limits.maxMessageLength) {
    LOG4CXX_ERROR(textLog(), "Invalid message length:" << hexText(lengthBytes));
    throw SecsCommunicationsFailureException("Invalid message length:" + hexText(lengthBytes));
  }

  std::vector<std::uint8_t> message;
  auto remaining = static_cast<std::size_t>(length);
  try {
    while (remaining > 0) {
      const auto chunk = std::min(remaining, kReadChunk);
      const auto offset = message.size();
      message.resize(offset + chunk);
      readFully(channel, std::span(message).subspan(offset), limits.t8);
      remaining -= chunk;
    }
  } catch (const T8Expired&) {
    reportT8(reporter);
    throw SecsCommunicationsFailureException(kT8Text);
  } catch (const EndOfStream&) {
    throw SecsCommunicationsFailureException("End of Stream reached on Socket");
  }
  return message;
}

}  // namespace corvane::secs::hsms
