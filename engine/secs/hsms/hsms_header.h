// The HSMS wire format: the 10-byte message header, the session types of control messages with
// their status and reason codes, and the encoding of whole data and control frames (the 4-byte
// length first). Pure functions over values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::secs::hsms {

inline constexpr std::uint16_t kSingleSessionId = 0xFFFF;
inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kLengthSize = 4;

enum class SType : std::uint8_t {
  DATA_MESSAGE = 0,
  SELECT_REQ = 1,
  SELECT_RES = 2,
  DESELECT_REQ = 3,
  DESELECT_RES = 4,
  LINKTEST_REQ = 5,
  LINKTEST_RES = 6,
  REJECT_REQ = 7,
  SEPARATE_REQ = 9,
};
std::string_view to_string(SType type);

enum class SelectStatus : std::uint8_t {
  COMMUNICATION_ESTABLISHED = 0,
  COMMUNICATION_ALREADY_ACTIVE = 1,
  CONNECTION_NOT_READY = 2,
  CONNECTION_EXHAUST = 3,
  NO_SUCH_ENTITY = 4,
  ENTITY_IN_USE = 5,
  ENTITY_SELECTED = 6,
};

enum class DeselectStatus : std::uint8_t {
  COMMUNICATION_ENDED = 0,
  COMMUNICATION_NOT_ESTABLISHED = 1,
  COMMUNICATION_BUSY = 2,
};

enum class RejectReason : std::uint8_t {
  STYPE_NOT_SUPPORTED = 1,
  PTYPE_NOT_SUPPORTED = 2,
  TRANSACTION_NOT_OPEN = 3,
  ENTITY_NOT_SELECTED = 4,
};

// The text kept for the status of a Select.rsp that refused a select (0: none recorded).
std::string deselectReasonText(int status, bool selected);

struct HsmsHeader {
  std::uint16_t sessionId = 0;
  std::uint8_t byte2 = 0;  // data: W bit and stream; control: 0
  std::uint8_t byte3 = 0;  // data: function; control: status or reason
  std::uint8_t pType = 0;
  std::uint8_t sType = 0;
  std::uint32_t systemBytes = 0;

  int stream() const noexcept { return byte2 & 0x7F; }
  bool wBit() const noexcept { return (byte2 & 0x80) != 0; }
  int function() const noexcept { return byte3; }
  bool isControl() const noexcept { return sType != 0; }

  std::array<std::uint8_t, kHeaderSize> encode() const noexcept;
  // The first 10 bytes of `bytes`, which must hold at least that many.
  static HsmsHeader decode(std::span<const std::uint8_t> bytes) noexcept;
};

// A data message frame: length, header, body. Refuses a stream above 0x7F, a function above
// 0xFF or a session id above 0xFFFF with SecsException before building anything. Bit 15 of the
// session id is cleared when the sending session is a single-session one.
std::vector<std::uint8_t> encodeDataMessage(int sessionId, bool singleSessionSender, bool wBit,
                                            int stream, int function, std::uint32_t systemBytes,
                                            std::span<const std::uint8_t> body);

// The session id a control message carries: Linktest always 0xFFFF, Select the given id whole,
// the others with bit 15 cleared for a single-session sender; in a single-session connection
// always 0xFFFF.
std::uint16_t controlSessionId(SType type, std::uint16_t sessionId, bool singleSessionSender,
                               bool singleSessionConnection) noexcept;

// A control message frame: the length 10 followed by the header.
std::array<std::uint8_t, kLengthSize + kHeaderSize> encodeControlMessage(
    SType type, std::uint8_t status, std::uint32_t systemBytes, std::uint16_t sessionId) noexcept;

// " 00 0a ff" style text of bytes, for log lines.
std::string hexText(std::span<const std::uint8_t> bytes);

}  // namespace corvane::secs::hsms
