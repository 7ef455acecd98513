// The block form of a message on a SECS-I line: a length byte, the 10-byte block header, up to
// 244 bytes of the body and a two-byte checksum. Pure functions over values; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::secs::secs1 {

// Handshake characters of the line turnaround.
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kMinBlockLength = kHeaderSize;
inline constexpr std::size_t kMaxBlockLength = 254;
inline constexpr std::uint16_t kMaxDeviceId = 0x7FFF;
inline constexpr std::uint16_t kMaxBlockNumber = 0x7FFF;

struct BlockHeader {
  bool rBit = false;  // set on what the equipment sends
  std::uint16_t deviceId = 0;
  bool wBit = false;
  std::uint8_t stream = 0;
  std::uint8_t function = 0;
  bool eBit = false;  // last block of its message
  std::uint16_t blockNumber = 0;
  std::uint32_t systemBytes = 0;

  std::array<std::uint8_t, kHeaderSize> encode() const;
  static BlockHeader decode(std::span<const std::uint8_t, kHeaderSize> bytes);
  bool operator==(const BlockHeader&) const = default;
};

// The sum of `bytes` modulo 65536: what follows the header and data of a block.
std::uint16_t calcChecksum(std::span<const std::uint8_t> bytes);

// One block as it goes on the line: length byte, header, data, checksum.
using BlockBytes = std::vector<std::uint8_t>;

// Splits a message into the blocks of at most `maxBlockLength` (length byte value, 12 to 254)
// bytes, numbered from 1, the E bit on the last only. `header` gives the fields of every block;
// its block number and E bit are ignored. Throws SecsException for a device id, stream or block
// count that the header cannot carry.
std::vector<BlockBytes> splitIntoBlocks(const BlockHeader& header, std::span<const std::uint8_t> body,
                                        std::size_t maxBlockLength = kMaxBlockLength);

// A block read off the line (without its length byte and checksum).
struct Block {
  BlockHeader header;
  std::vector<std::uint8_t> data;
};

// Why a received block is refused.
enum class BlockFault { None, BadLength, BadChecksum };
std::string_view to_string(BlockFault fault) noexcept;

// True when `length` (the length byte) can start a block.
constexpr bool validBlockLength(std::size_t length) noexcept {
  return length >= kMinBlockLength && length <= kMaxBlockLength;
}

// Checks and decodes the `length` bytes after the length byte and the two checksum bytes.
BlockFault decodeBlock(std::span<const std::uint8_t> headerAndData, std::uint16_t receivedChecksum,
                       Block& out);

}  // namespace corvane::secs::secs1
