// The block form on the line: golden blocks with their checksums, the header fields at their
// limits, and the blocks that must be refused.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/secs/secs1/secs1_block.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::secs1 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty body still makes one block, made of the header alone.
TEST(Secs1Block, SingleBlockS1F1MatchesGoldenBytes) {
  BlockHeader h{.deviceId = 1, .wBit = true, .stream = 1, .function = 1, .systemBytes = 1};
  const auto blocks = splitIntoBlocks(h, {});
  ASSERT_EQ(blocks.size(), 1u);
  // Length 10, header with W, E and block 1, checksum 0x0105 of the ten header bytes.
  EXPECT_EQ(blocks[0], (Bytes{0x0A, 0x00, 0x01, 0x81, 0x01, 0x80, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x05}));
}

TEST(Secs1Block, ThreeHundredBodyBytesMakeTwoGoldenBlocks) {
  BlockHeader h{.deviceId = 1, .wBit = true, .stream = 6, .function = 11, .systemBytes = 7};
  const Bytes body(300, 0x01);
  const auto blocks = splitIntoBlocks(h, body);
  ASSERT_EQ(blocks.size(), 2u);

  // The length byte counts header and data but not itself or the checksum: 10 + 244 = 254, or
  // 0xFE. The checksum leaves the length byte out as well.
  Bytes first{0xFE, 0x00, 0x01, 0x86, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07};
  first.insert(first.end(), 244, 0x01);
  first.insert(first.end(), {0x01, 0x8E});  // 154 header + 244 data
  EXPECT_EQ(blocks[0], first);

  // The remaining 300 - 244 = 56 bytes give length 66, or 0x42. The E bit, 0x80 in front of block
  // number 2, marks the last block.
  Bytes second{0x42, 0x00, 0x01, 0x86, 0x0B, 0x80, 0x02, 0x00, 0x00, 0x00, 0x07};
  second.insert(second.end(), 56, 0x01);
  second.insert(second.end(), {0x01, 0x53});  // 283 header + 56 data
  EXPECT_EQ(blocks[1], second);
}

// Boundary case: 244 data bytes must not produce an empty second block, so the only block already
// carries the E bit.
TEST(Secs1Block, ExactlyOneFullBlockStaysOneBlock) {
  const auto blocks = splitIntoBlocks(BlockHeader{}, Bytes(244, 0));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0][0], 254);
  EXPECT_EQ(blocks[0][5] & 0x80, 0x80);
}

// Device id and block number have 15 bits and the stream 7, because R, E and W take the top bit of
// their bytes. The last case uses different values in each byte, so swapped bytes would show.
TEST(Secs1Block, HeaderFieldsRoundTripAtTheirLimits) {
  const BlockHeader cases[] = {
      {.rBit = true, .deviceId = 0x7FFF, .wBit = true, .stream = 127, .function = 255, .eBit = true,
       .blockNumber = 0x7FFF, .systemBytes = 0xFFFFFFFF},
      {.rBit = false, .deviceId = 0, .wBit = false, .stream = 0, .function = 0, .eBit = false, .blockNumber = 0,
       .systemBytes = 0},
      {.rBit = true, .deviceId = 0x0102, .wBit = false, .stream = 6, .function = 12, .eBit = false,
       .blockNumber = 0x0203, .systemBytes = 0x01020304},
  };
  for (const auto& h : cases) {
    const auto bytes = h.encode();
    EXPECT_EQ(BlockHeader::decode(bytes), h);
  }
}

// One above each limit: 0x8000 would spill into the R bit and 128 into the W bit.
TEST(Secs1Block, HeaderValuesTheLineCannotCarryAreRefused) {
  EXPECT_THROW(splitIntoBlocks(BlockHeader{.deviceId = 0x8000}, {}), SecsException);
  EXPECT_THROW(splitIntoBlocks(BlockHeader{.stream = 128}, {}), SecsException);
}

// A maximum of 12 leaves 2 data bytes beside the 10 of the header, so 5 bytes split into 2, 2 and
// 1.
TEST(Secs1Block, SmallerMaximumBlockSplitsAccordingly) {
  const auto blocks = splitIntoBlocks(BlockHeader{}, Bytes(5, 0), 12);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2][0], 11);  // 10 header + 1 data byte
}

TEST(Secs1Block, DecodingRefusesBadLengthsAndChecksums) {
  const auto good = splitIntoBlocks(BlockHeader{.stream = 1, .function = 2}, Bytes{0x21, 0x00});
  // Strips the leading length byte and the two checksum bytes, which decodeBlock does not take as
  // part of its input.
  const Bytes headerAndData(good[0].begin() + 1, good[0].end() - 2);
  const std::uint16_t sum = calcChecksum(headerAndData);
  Block block;
  EXPECT_EQ(decodeBlock(headerAndData, sum, block), BlockFault::None);
  EXPECT_EQ(block.data, (Bytes{0x21, 0x00}));
  EXPECT_EQ(decodeBlock(headerAndData, static_cast<std::uint16_t>(sum + 1), block), BlockFault::BadChecksum);
  // Zero bytes sum to the checksum 0 passed here, so only the length can be the cause of the
  // refusal.
  EXPECT_EQ(decodeBlock(Bytes(9, 0), 0, block), BlockFault::BadLength);
  EXPECT_EQ(decodeBlock(Bytes(255, 0), 0, block), BlockFault::BadLength);
  EXPECT_FALSE(validBlockLength(9));
  EXPECT_TRUE(validBlockLength(10));
  EXPECT_TRUE(validBlockLength(254));
  EXPECT_FALSE(validBlockLength(255));
}

// The sum keeps its low 16 bits: 258 * 255 = 65790 becomes 254, and 300 * 255 = 76500 becomes
// 10964.
TEST(Secs1Block, ChecksumWrapsModulo65536) {
  EXPECT_EQ(calcChecksum(Bytes(258, 0xFF)), static_cast<std::uint16_t>(258 * 255));
  EXPECT_EQ(calcChecksum(Bytes(300, 0xFF)), static_cast<std::uint16_t>(300 * 255 % 65536));
}

}  // namespace
}  // namespace corvane::secs::secs1
