/*
 * Pins the HSMS wire format byte by byte, in both directions. The encoding tests compare control
 * and data frames with literal bytes and check that out-of-range values are refused. The reading
 * tests run readFrame over a ScriptedChannel, which replays chunks from memory, so split frames,
 * stalls and closed streams can be reproduced without a socket. An EventRecorder, started before
 * each table-driven read, shows whether the T8 timeout was also posted as an event.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/secs/hsms/frame_reader.h"
#include "engine/secs/hsms/hsms_exceptions.h"
#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/secs_exception.h"
#include "tests/secs/hsms/hsms_test_support.h"

namespace corvane::secs::hsms {
namespace {

using test::Bytes;

// std::span has no equality operator, so the bytes are copied into a vector that the assertions
// can compare.
Bytes bytesOf(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

struct GoldenControl {
  const char* name;
  SType type;
  std::uint8_t status;
  std::uint32_t system;
  std::uint16_t sessionId;
  Bytes expected;
};

class ControlFrames : public ::testing::TestWithParam<GoldenControl> {};

TEST_P(ControlFrames, EncodeToTheGoldenBytes) {
  const auto& row = GetParam();
  EXPECT_EQ(bytesOf(encodeControlMessage(row.type, row.status, row.system, row.sessionId)),
            row.expected);
}

// Each frame is the length 10 in four bytes, then the ten header bytes: session id, a zero, the
// status, a zero, the type and the system bytes, most significant first. In SelectRspRefused,
// status 1 is at index 7, type 2 at index 9 and system 7 fills the last four.
INSTANTIATE_TEST_SUITE_P(
    Golden, ControlFrames,
    ::testing::Values(
        GoldenControl{"SelectReqSingleSession", SType::SELECT_REQ, 0, 0x01020304, 0xFFFF,
                      {0, 0, 0, 0x0A, 0xFF, 0xFF, 0, 0, 0, 1, 1, 2, 3, 4}},
        GoldenControl{"SelectRspRefused", SType::SELECT_RES, 1, 7, 0xFFFF,
                      {0, 0, 0, 0x0A, 0xFF, 0xFF, 0, 1, 0, 2, 0, 0, 0, 7}},
        GoldenControl{"LinktestRsp", SType::LINKTEST_RES, 0, 0xA1B2C3D4, 0xFFFF,
                      {0, 0, 0, 0x0A, 0xFF, 0xFF, 0, 0, 0, 6, 0xA1, 0xB2, 0xC3, 0xD4}},
        GoldenControl{"SeparateGeneralSession", SType::SEPARATE_REQ, 0, 9, 0x0001,
                      {0, 0, 0, 0x0A, 0, 1, 0, 0, 0, 9, 0, 0, 0, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlSessionIdTest, FollowsTheSessionIdRules) {
  EXPECT_EQ(controlSessionId(SType::LINKTEST_REQ, 5, false, false), 0xFFFF);
  EXPECT_EQ(controlSessionId(SType::SELECT_REQ, 0xFFFF, true, false), 0xFFFF);
  // Same arguments as the Select.req above, but here bit 15 is cleared: 0xFFFF becomes 0x7FFF.
  // Only the message type makes the difference.
  EXPECT_EQ(controlSessionId(SType::DESELECT_REQ, 0xFFFF, true, false), 0x7FFF);
  EXPECT_EQ(controlSessionId(SType::DESELECT_REQ, 3, false, false), 3);
  // The last flag overrides the session's own id: 3 goes out as 0xFFFF.
  EXPECT_EQ(controlSessionId(SType::DESELECT_REQ, 3, false, true), 0xFFFF);
}

TEST(DataFrameTest, S1F1WithDeviceOneIsTheGoldenFrame) {
  // 0x81 is the W-bit 0x80 joined with stream 1. Session id 1 has bit 15 clear already, so the
  // second argument changes nothing here.
  EXPECT_EQ(encodeDataMessage(1, true, true, 1, 1, 5, {}),
            (Bytes{0, 0, 0, 0x0A, 0, 1, 0x81, 1, 0, 0, 0, 0, 0, 5}));
}

TEST(DataFrameTest, SingleSessionSenderClearsBitFifteen) {
  const auto frame = encodeDataMessage(0xFFFF, true, false, 6, 12, 1, Bytes{0x21, 1, 0});
  EXPECT_EQ(frame[4], 0x7F);
  EXPECT_EQ(frame[3], 13);  // 10 header bytes and a 3-byte body
  // With the second argument false the high byte of the session id stays 0xFF, which shows that
  // this flag alone clears the bit.
  EXPECT_EQ(encodeDataMessage(0xFFFF, false, false, 6, 12, 1, {})[4], 0xFF);
}

// The fields are plain ints so that a row can hold values just past the limit; in a std::uint8_t,
// function 256 would already have become 0.
struct RangeRow {
  int session;
  int stream;
  int function;
  const char* error;  // null: written
};

class DataFrameRanges : public ::testing::TestWithParam<RangeRow> {};

TEST_P(DataFrameRanges, RefuseValuesOutOfRangeBeforeWriting) {
  const auto& row = GetParam();
  if (!row.error) {
    EXPECT_NO_THROW(encodeDataMessage(row.session, false, false, row.stream, row.function, 0, {}));
    return;
  }
  try {
    encodeDataMessage(row.session, false, false, row.stream, row.function, 0, {});
    // FAIL returns from the test body, so a call that wrongly succeeds never reaches the handler
    // below. An exception of an unrelated type is not caught here and fails the test as well.
    FAIL() << "accepted";
  } catch (const SecsException& error) {
    EXPECT_STREQ(error.what(), row.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DataFrameRanges,
    ::testing::Values(RangeRow{1, 127, 255, nullptr},
                      RangeRow{1, 128, 1, "ERROR: Stream can never be larger than 0x7F"},
                      RangeRow{1, 1, 256, "ERROR: Functions can never be larger than 0xFF"},
                      RangeRow{0x10000, 1, 1, "ERROR: Session ID can never be larger than 0xFFFF"}));

TEST(HeaderTest, DecodeReadsEveryFieldMostSignificantFirst) {
  const Bytes raw{0x80, 0x01, 0x86, 0xFE, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF};
  const auto h = HsmsHeader::decode(raw);
  // Bit 15 is set in the raw id and must survive decoding, unlike on the sending side, where it
  // can be cleared. The third byte, 0x86, splits into the W-bit and stream 6.
  EXPECT_EQ(h.sessionId, 0x8001);
  EXPECT_TRUE(h.wBit());
  EXPECT_EQ(h.stream(), 6);
  EXPECT_EQ(h.function(), 254);
  EXPECT_EQ(h.systemBytes, 0xDEADBEEFu);
  EXPECT_EQ(bytesOf(h.encode()), raw);
}

TEST(DeselectReasonTest, TextsPerStatus) {
  // For status 0 the flag chooses the text; a status without a text of its own, such as 9, gets
  // the fallback.
  EXPECT_EQ(deselectReasonText(0, true), "Session Selected");
  EXPECT_EQ(deselectReasonText(0, false), "No Deselect Recorded");
  EXPECT_EQ(deselectReasonText(1, false),
            "The target reported \"Communication Already Active\" - a connection has already "
            "been made by another host/application.");
  EXPECT_EQ(deselectReasonText(6, false), "Entity Selected (by current connection)");
  EXPECT_EQ(deselectReasonText(9, false), "Unknown deselect reason");
}

// Bytes handed out in scripted chunks; an exhausted script either stalls (T8) or ends.
class ScriptedChannel : public ByteChannel {
 public:
  ScriptedChannel(std::vector<Bytes> chunks, bool endAfter)
      : chunks_(chunks.begin(), chunks.end()), endAfter_(endAfter) {}

  // Serves at most the front chunk and never joins two, so a chunk boundary is a short read for
  // the caller: asked for 4 bytes with {0, 1} in front, it returns 2. Scripts must not contain an
  // empty chunk, because that would return 0 before the script is over.
  std::size_t readSome(std::span<std::uint8_t> into) override {
    largestRequest = std::max(largestRequest, into.size());
    if (chunks_.empty()) return 0;
    auto& chunk = chunks_.front();
    const auto n = std::min(into.size(), chunk.size());
    std::copy_n(chunk.begin(), n, into.begin());
    // The unread rest stays in front for the next call, so one chunk can serve both the length
    // bytes and the body.
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    if (chunk.empty()) chunks_.pop_front();
    return n;
  }
  // Answers at once whatever the timeout. Once the script is used up, true leads the reader to a
  // read of 0 bytes, which is how a closed stream looks, while false looks like a wait that ran
  // out.
  bool waitReadable(std::chrono::milliseconds) override { return !chunks_.empty() || endAfter_; }
  std::size_t available() override { return chunks_.empty() ? 0 : chunks_.front().size(); }
  void write(std::span<const std::uint8_t>) override {}
  void shutdown() noexcept override {}

  // Lets a test see how much buffer space the reader offered in one call.
  std::size_t largestRequest = 0;

 private:
  std::deque<Bytes> chunks_;
  bool endAfter_;
};

struct ReadRow {
  const char* name;
  std::vector<Bytes> chunks;
  bool endAfter;
  std::uint32_t maxLength;
  const char* error;  // null: the frame is read whole
  bool t8Event;
};

class FrameReading : public ::testing::TestWithParam<ReadRow> {};

TEST_P(FrameReading, ReadsOrFailsAsTheStreamDictates) {
  const auto& row = GetParam();
  auto recorder = test::EventRecorder::start();
  ScriptedChannel channel(row.chunks, row.endAfter);
  FrameLimits limits{row.maxLength, std::chrono::milliseconds(1)};
  if (!row.error) {
    const auto message = readFrame(channel, limits, {});
    // The result starts at the header; the four length bytes are consumed but not returned.
    EXPECT_EQ(message, (Bytes{0, 1, 0x81, 1, 0, 0, 0, 0, 0, 5}));
  } else {
    try {
      readFrame(channel, limits, {});
      FAIL() << "read a frame";
    } catch (const SecsCommunicationsFailureException& error) {
      // A match at position 0 makes this a prefix test, so a message may go on with details that
      // the row does not list.
      EXPECT_EQ(std::string(error.what()).rfind(row.error, 0), 0u) << error.what();
    }
  }
  // Checked for successful reads too: a stall must post the event exactly once, and an ended
  // stream or a bad length must not post it.
  EXPECT_EQ(recorder->count(SecsEvent::T8_TIMEOUT_ERROR), row.t8Event ? 1u : 0u);
}

const Bytes kS1F1{0, 0, 0, 0x0A, 0, 1, 0x81, 1, 0, 0, 0, 0, 0, 5};

// EndInLength and StallInLength send the same two bytes and expect the same error text; only the
// T8 event tells them apart. The length rows stop at the prefix: 0x07D0 is 2000, over the limit of
// 1024; 0x80000000 is negative as a signed 32-bit number; 9 is one less than the header needs.
INSTANTIATE_TEST_SUITE_P(
    Stream, FrameReading,
    ::testing::Values(
        ReadRow{"Whole", {kS1F1}, false, 0x7FFFFFFF, nullptr, false},
        ReadRow{"ByteByByte",
                {{0}, {0}, {0}, {0x0A}, {0, 1}, {0x81}, {1, 0, 0, 0, 0}, {0, 5}},
                false, 0x7FFFFFFF, nullptr, false},
        ReadRow{"EndAtStart", {}, true, 0x7FFFFFFF, "End of Stream reached on Socket", false},
        ReadRow{"EndInLength", {{0, 0}}, true, 0x7FFFFFFF, "Error reading length bytes.", false},
        ReadRow{"StallInLength", {{0, 0}}, false, 0x7FFFFFFF, "Error reading length bytes.", true},
        ReadRow{"StallInBody", {{0, 0, 0, 0x0A, 0, 1}}, false, 0x7FFFFFFF,
                "Communications Failure:HSMS Network Character Timeout. ", true},
        ReadRow{"OverTheLimit", {{0, 0, 0x07, 0xD0}}, false, 1024, "Invalid message length:", false},
        ReadRow{"Negative", {{0x80, 0, 0, 0}}, false, 0x7FFFFFFF, "Invalid message length:", false},
        ReadRow{"ShorterThanAHeader", {{0, 0, 0, 9}}, false, 0x7FFFFFFF,
                "Invalid message length:", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReadingTest, AHugeAnnouncedLengthIsNotReservedUpFront) {
  // The announced length, 0x7FFFFFF0, is just under the limit, so it is not refused as too long.
  // Four body bytes follow and then the script stalls, which ends the read with an exception.
  ScriptedChannel channel({{0x7F, 0xFF, 0xFF, 0xF0, 0, 1, 0x81, 1}}, false);
  FrameLimits limits{0x7FFFFFFF, std::chrono::milliseconds(1)};
  EXPECT_THROW(readFrame(channel, limits, {}), SecsCommunicationsFailureException);
  // The reader has to ask for the body in pieces of at most 64 KiB, so memory grows with the bytes
  // that arrive and not with the length the peer claims.
  EXPECT_LE(channel.largestRequest, 64u * 1024u);
}

}  // namespace
}  // namespace corvane::secs::hsms
