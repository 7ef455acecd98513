#include "engine/secs/secs1/secs1_block.h"

#include <algorithm>

#include "engine/secs/secs_exception.h"

namespace corvane::secs::secs1 {

std::array<std::uint8_t, kHeaderSize> BlockHeader::encode() const {
  return {static_cast<std::uint8_t>((rBit ? 0x80 : 0) | ((deviceId >> 8) & 0x7F)),
          static_cast<std::uint8_t>(deviceId & 0xFF),
          static_cast<std::uint8_t>((wBit ? 0x80 : 0) | (stream & 0x7F)),
          function,
          static_cast<std::uint8_t>((eBit ? 0x80 : 0) | ((blockNumber >> 8) & 0x7F)),
          static_cast<std::uint8_t>(blockNumber & 0xFF),
          static_cast<std::uint8_t>(systemBytes >> 24),
          static_cast<std::uint8_t>(systemBytes >> 16),
          static_cast<std::uint8_t>(systemBytes >> 8),
          static_cast<std::uint8_t>(systemBytes)};
}

BlockHeader BlockHeader::decode(std::span<const std::uint8_t, kHeaderSize> b) {
  BlockHeader h;
  h.rBit = (b[0] & 0x80) != 0;
  h.deviceId = static_cast<std::uint16_t>(((b[0] & 0x7F) << 8) | b[1]);
  h.wBit = (b[2] & 0x80) != 0;
  h.stream = b[2] & 0x7F;
  h.function = b[3];
  h.eBit = (b[4] & 0x80) != 0;
  h.blockNumber = static_cast<std::uint16_t>(((b[4] & 0x7F) << 8) | b[5]);
  h.systemBytes = (std::uint32_t{b[6]} << 24) | (std::uint32_t{b[7]} << 16) | (std::uint32_t{b[8]} << 8) | b[9];
  return h;
}

std::uint16_t calcChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

std::vector<BlockBytes> splitIntoBlocks(const BlockHeader& header, std::span<const std::uint8_t> body,
                                        std::size_t maxBlockLength) {
  if (header.deviceId > kMaxDeviceId) throw SecsException("ERROR: Session ID can never be larger than 0x7FFF");
  if (header.stream > 127) throw SecsException("ERROR: Stream can never be larger than 127");
  if (maxBlockLength < 12 || maxBlockLength > kMaxBlockLength) maxBlockLength = kMaxBlockLength;
  const std::size_t perBlock = maxBlockLength - kHeaderSize;
  const std::size_t count = body.empty() ? 1 : (body.size() + perBlock - 1) / perBlock;
  if (count > kMaxBlockNumber) throw SecsException("ERROR: Block ID can never be larger than 0x7FFF");

  std::vector<BlockBytes> blocks;
  blocks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    BlockHeader h = header;
    h.blockNumber = static_cast<std::uint16_t>(i + 1);
    h.eBit = i + 1 == count;
    const auto data = body.subspan(i * perBlock, std::min(perBlock, body.size() - i * perBlock));
    BlockBytes block;
    block.reserve(1 + kHeaderSize + data.size() + 2);
    block.push_back(static_cast<std::uint8_t>(kHeaderSize + data.size()));
    const auto encoded = h.encode();
    block.insert(block.end(), encoded.begin(), encoded.end());
    block.insert(block.end(), data.begin(), data.end());
    const std::uint16_t sum = calcChecksum(std::span(block).subspan(1));
    block.push_back(static_cast<std::uint8_t>(sum >> 8));
    block.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::string_view to_string(BlockFault fault) noexcept {
  switch (fault) {
    case BlockFault::None: return "none";
    case BlockFault::BadLength: return "bad length";
    case BlockFault::BadChecksum: return "bad checksum";
  }
  return "unknown";
}

BlockFault decodeBlock(std::span<const std::uint8_t> headerAndData, std::uint16_t receivedChecksum, Block& out) {
  if (!validBlockLength(headerAndData.size())) return BlockFault::BadLength;
  if (calcChecksum(headerAndData) != receivedChecksum) return BlockFault::BadChecksum;
  out.header = BlockHeader::decode(headerAndData.first<kHeaderSize>());
  out.data.assign(headerAndData.begin() + kHeaderSize, headerAndData.end());
  return BlockFault::None;
}

}  // namespace corvane::secs::secs1
