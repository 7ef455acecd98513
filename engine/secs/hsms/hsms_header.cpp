/*
 * Converts HSMS headers and whole frames between values and wire bytes, high byte first. Data
 * frames have a variable length and their numbers are checked, with an exception on a bad one;
 * control frames are fixed 14-byte arrays built without checks. The session id of a control frame
 * is worked out separately by controlSessionId() and then passed to encodeControlMessage(), which
 * writes it unchanged. Nothing here keeps state between calls.
 */
#include "engine/secs/hsms/hsms_header.h"

#include <cstdio>

#include "engine/secs/secs_exception.h"

namespace corvane::secs::hsms {

std::string_view to_string(SType type) {
  switch (type) {
    case SType::DATA_MESSAGE: return "DATA_MESSAGE";
    case SType::SELECT_REQ: return "SELECT_REQ";
    case SType::SELECT_RES: return "SELECT_RES";
    case SType::DESELECT_REQ: return "DESELECT_REQ";
    case SType::DESELECT_RES: return "DESELECT_RES";
    case SType::LINKTEST_REQ: return "LINKTEST_REQ";
    case SType::LINKTEST_RES: return "LINKTEST_RES";
    case SType::REJECT_REQ: return "REJECT_REQ";
    case SType::SEPARATE_REQ: return "SEPARATE_REQ";
  }
  // Reached when a raw byte was cast to SType without matching an enumerator, for example 8.
  return "UNKNOWN";
}

// The selected flag matters for status 0 alone, where no refusal was recorded; the other codes
// read the same either way.
std::string deselectReasonText(int status, bool selected) {
  switch (status) {
    case 0: return selected ? "Session Selected" : "No Deselect Recorded";
    case 1:
      return "The target reported \"Communication Already Active\" - a connection has already been "
             "made by another host/application.";
    case 2: return "The target reported \"Connection Not Ready\" - target not ready.";
    case 3: return "The target reported \"Connect Exhaust\" - no available connections.";
    case 4: return "No Such Entity";
    case 5: return "Entity In Use (by another connection)";
    case 6: return "Entity Selected (by current connection)";
    default: return "Unknown deselect reason";
  }
}

std::array<std::uint8_t, kHeaderSize> HsmsHeader::encode() const noexcept {
  return {static_cast<std::uint8_t>(sessionId >> 8), static_cast<std::uint8_t>(sessionId),
          byte2, byte3, pType, sType,
          static_cast<std::uint8_t>(systemBytes >> 24), static_cast<std::uint8_t>(systemBytes >> 16),
          static_cast<std::uint8_t>(systemBytes >> 8), static_cast<std::uint8_t>(systemBytes)};
}

// Accepts any values in the ten bytes, including unknown session types, so judging them is left to
// the caller. The system bytes are widened to 32 bits unsigned before shifting, which keeps a top
// byte of 0x80 or more out of a signed int's sign bit.
HsmsHeader HsmsHeader::decode(std::span<const std::uint8_t> bytes) noexcept {
  HsmsHeader header;
  header.sessionId = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
  header.byte2 = bytes[2];
  header.byte3 = bytes[3];
  header.pType = bytes[4];
  header.sType = bytes[5];
  header.systemBytes = (std::uint32_t{bytes[6]} << 24) | (std::uint32_t{bytes[7]} << 16) |
                       (std::uint32_t{bytes[8]} << 8) | std::uint32_t{bytes[9]};
  return header;
}

namespace {
void appendLength(std::vector<std::uint8_t>& out, std::uint32_t length) {
  out.push_back(static_cast<std::uint8_t>(length >> 24));
  out.push_back(static_cast<std::uint8_t>(length >> 16));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
}
}  // namespace

std::vector<std::uint8_t> encodeDataMessage(int sessionId, bool singleSessionSender, bool wBit,
                                            int stream, int function, std::uint32_t systemBytes,
                                            std::span<const std::uint8_t> body) {
  // The checks work on the full ints, before the casts below could hide an excess. A stream of
  // 0x81, for instance, would otherwise go out as stream 1 with the W bit set.
  if (stream > 0x7F || stream < 0) throw SecsException("ERROR: Stream can never be larger than 0x7F");
  if (function > 0xFF || function < 0) {
    throw SecsException("ERROR: Functions can never be larger than 0xFF");
  }
  if (sessionId > 0xFFFF || sessionId < 0) {
    throw SecsException("ERROR: Session ID can never be larger than 0xFFFF");
  }
  HsmsHeader header;
  // For a single-session sender 0x8005 becomes 0x0005; other senders keep 0x8005.
  header.sessionId = static_cast<std::uint16_t>(singleSessionSender ? sessionId & 0x7FFF : sessionId);
  // Stream 6 with a reply wanted gives 0x86, without one 0x06.
  header.byte2 = static_cast<std::uint8_t>((wBit ? 0x80 : 0) | stream);
  header.byte3 = static_cast<std::uint8_t>(function);
  header.systemBytes = systemBytes;
  std::vector<std::uint8_t> frame;
  frame.reserve(kLengthSize + kHeaderSize + body.size());
  // The length counts header and body but not its own four bytes: a 5-byte body gives a length of
  // 15 and a frame of 19 bytes.
  appendLength(frame, static_cast<std::uint32_t>(kHeaderSize + body.size()));
  const auto encoded = header.encode();
  frame.insert(frame.end(), encoded.begin(), encoded.end());
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

std::uint16_t controlSessionId(SType type, std::uint16_t sessionId, bool singleSessionSender,
                               bool singleSessionConnection) noexcept {
  // The connection's mode outranks the message type, so this test has to come first. Otherwise,
  // with id 0x8001 and a single-session sender, a Select keeps 0x8001 while a Deselect, Reject or
  // Separate carries 0x0001.
  if (singleSessionConnection) return kSingleSessionId;
  switch (type) {
    case SType::LINKTEST_REQ:
    case SType::LINKTEST_RES: return kSingleSessionId;
    case SType::SELECT_REQ:
    case SType::SELECT_RES: return sessionId;
    default: return singleSessionSender ? static_cast<std::uint16_t>(sessionId & 0x7FFF) : sessionId;
  }
}

std::array<std::uint8_t, kLengthSize + kHeaderSize> encodeControlMessage(
    SType type, std::uint8_t status, std::uint32_t systemBytes, std::uint16_t sessionId) noexcept {
  HsmsHeader header;
  header.sessionId = sessionId;
  header.byte3 = status;
  header.sType = static_cast<std::uint8_t>(type);
  header.systemBytes = systemBytes;
  // Control messages have no body, so the length is the constant 10 and fits in the last of the
  // four length bytes.
  std::array<std::uint8_t, kLengthSize + kHeaderSize> frame{0, 0, 0, kHeaderSize};
  const auto encoded = header.encode();
  std::copy(encoded.begin(), encoded.end(), frame.begin() + kLengthSize);
  return frame;
}

std::string hexText(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const auto byte : bytes) {
    // Room for a space, two hex digits and the terminating zero; the zero is not appended, which
    // is why three characters per byte are reserved above.
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02x", byte);
    text += digits;
  }
  return text;
}

}  // namespace corvane::secs::hsms
