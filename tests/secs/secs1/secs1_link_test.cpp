// The SECS-I handshake over a real pseudo-terminal: the library opens the slave by name, a
// scripted peer plays the other end on the master byte by byte.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "engine/secs/secs_exception.h"
#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/secs/secs1/secs1_test_support.h"
#include "tests/secs/wire_recorder.h"

namespace corvane::secs::secs1::test {
namespace {

using hsms::test::EventRecorder;

// Whole messages handed to the application, waited for with a deadline.
class Inbox {
 public:
  // Called from the link's receiver callback while the test thread waits. The lock is released
  // before the notification, so the woken thread does not run straight into a held mutex.
  void put(Secs1Message m) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(m));
    }
    changed_.notify_all();
  }
  // Returns true once at least n messages are there, at once if they already are, and false when
  // the timeout passes. Tests also use the false result to show that nothing more arrives, by
  // asking for one message too many with a short timeout.
  bool waitCount(std::size_t n, std::chrono::milliseconds timeout = kWait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= n; });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }
  // Returns a copy made under the lock, so a test can inspect it while the link goes on
  // delivering.
  std::vector<Secs1Message> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Secs1Message> messages_;
};

// Joins a real link to a scripted peer. The test body plays the peer on its own thread, sends run
// through sendAsync(), and received messages end up in the inbox.
class Secs1LinkTest : public ::testing::Test {
 protected:
  // Tests that need other timers or limits alter a copy of fastSettings() and pass it in.
  void open(Secs1Settings settings = fastSettings()) {
    link = std::make_unique<Secs1Link>(peer.device(), 9600, settings,
                                       [this](Secs1Message m) { inbox.put(std::move(m)); });
  }
  // One message as the peer (equipment side) encodes it.
  static std::vector<BlockBytes> equipmentMessage(std::uint32_t systemBytes, const Bytes& body,
                                                  std::uint8_t function = 11) {
    // The R bit marks the direction from equipment to host. Each element is a complete block with
    // length and checksum, ready for the peer to send.
    return splitIntoBlocks(
        BlockHeader{.rBit = true, .deviceId = 1, .wBit = true, .stream = 6, .function = function,
                    .systemBytes = systemBytes},
        body);
  }
  // send() returns only when the handshake is over, and the test has to play the peer meanwhile,
  // hence the separate thread. get() on the future rethrows what send() threw; the body is
  // captured by value because it must outlive this call.
  std::future<void> sendAsync(std::uint32_t systemBytes, Bytes body = {}) {
    return std::async(std::launch::async, [this, systemBytes, body] {
      link->send(BlockHeader{.deviceId = 1, .wBit = true, .stream = 1, .function = 1, .systemBytes = systemBytes},
                 body);
    });
  }

  // Declared first so that it is already recording when the peer and the link come up.
  std::shared_ptr<EventRecorder> events = EventRecorder::start();
  PtyPeer peer;
  Inbox inbox;
  // Declared last, so it is destroyed first, while the inbox its callback writes to and the peer
  // still exist.
  std::unique_ptr<Secs1Link> link;
};

TEST_F(Secs1LinkTest, SendsSingleAndTwoBlockMessagesWithTheHandshake) {
  open();
  auto single = sendAsync(1);
  EXPECT_EQ(peer.receiveBlock(),
            (Bytes{0x0A, 0x00, 0x01, 0x81, 0x01, 0x80, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x05}));
  single.get();

  auto two = sendAsync(2, Bytes(300, 0x01));
  const Bytes first = peer.receiveBlock();
  const Bytes second = peer.receiveBlock();
  two.get();
  // 1 length byte + 254 + 2 checksum bytes make 257; the second block has 1 + 66 + 2 = 69.
  EXPECT_EQ(first.size(), 257u);
  EXPECT_EQ(first[0], 254);
  EXPECT_EQ(first[5], 0x00);  // E bit clear, block 1
  EXPECT_EQ(first[6], 0x01);
  EXPECT_EQ(second.size(), 69u);
  EXPECT_EQ(second[5], 0x80);  // E bit set, block 2
  EXPECT_EQ(second[6], 0x02);
}

TEST_F(Secs1LinkTest, WireLoggerSeesEveryByteBlockAsOnTheLine) {
  auto settings = fastSettings();
  settings.t2 = kWait;  // no ENQ sent twice while the peer is slow to answer
  open(settings);
  const auto wire = std::make_shared<secs::test::WireRecorder>();
  // Attached before the first send, so that the opening ENQ is recorded too.
  link->setLogger(wire);
  auto sending = sendAsync(1);
  const Bytes ours = peer.receiveBlock();
  sending.get();
  const Bytes theirs = equipmentMessage(7, Bytes{0x01, 0x00})[0];
  ASSERT_EQ(peer.sendBlock(theirs), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  const std::lock_guard lock(wire->mutex);
  // Each handshake byte is logged as a block of its own. ENQ and our block belong to the send, EOT
  // and ACK to the receive that follows; the received side mirrors this.
  EXPECT_EQ(wire->sentBlocks, (std::vector<Bytes>{{ENQ}, ours, {EOT}, {ACK}}));
  EXPECT_EQ(wire->receivedBlocks, (std::vector<Bytes>{{EOT}, {ACK}, {ENQ}, theirs}));
}

TEST_F(Secs1LinkTest, EnqWithoutEotIsRetriedT2ApartThenTheSendFails) {
  open();
  auto sending = sendAsync(1);
  std::vector<std::chrono::steady_clock::time_point> enqs;
  // The peer never answers. The loop ends after a second of silence, which has to be longer than
  // the gap between two ENQs or the count would stop early.
  while (const auto b = peer.readByte(1000ms)) {
    if (*b == ENQ) enqs.push_back(std::chrono::steady_clock::now());
  }
  try {
    sending.get();
    FAIL() << "a send that was never granted the line reported success";
  } catch (const SecsException& e) {
    EXPECT_STREQ(e.what(), "Block Send Error occurred - T2 timeout on ENQ. No response or bad response.");
  }
  ASSERT_EQ(enqs.size(), 3u);
  // Only a lower bound is checked, so a longer gap between two requests passes.
  for (std::size_t i = 1; i < enqs.size(); ++i) EXPECT_GE(enqs[i] - enqs[i - 1], 140ms);
  EXPECT_TRUE(events->waitFor(SecsEvent::BLOCK_SEND_ERROR, "Sending ENQ:Too many T1, T2 or checksum errors"));
}

TEST_F(Secs1LinkTest, NakedBlockIsResentFromTheLineRequest) {
  open();
  auto sending = sendAsync(5);
  // The argument is the peer's answer to the block. After the NAK the link has to ask for the line
  // again before it resends the same bytes, and since the send recovers, the event is a warning
  // and not an error.
  const Bytes refused = peer.receiveBlock(NAK);
  const Bytes resent = peer.receiveBlock(ACK);
  sending.get();
  EXPECT_EQ(refused, resent);
  EXPECT_TRUE(events->waitFor(SecsEvent::NAK_WARNING, "NAK Received"));
}

TEST_F(Secs1LinkTest, BlockNakedOnEveryResendIsASendError) {
  open();
  auto sending = sendAsync(5);
  // The first send and the retry limit's resends.
  for (int i = 0; i < 4; ++i) peer.receiveBlock(NAK);
  EXPECT_THROW(sending.get(), SecsException);
  EXPECT_TRUE(events->waitFor(SecsEvent::NAK_ERROR, "NAK Received"));
  // An empty result means that the line stayed silent for 300 ms.
  EXPECT_FALSE(peer.readByte(300ms)) << "the block was sent again after the retry limit";
}

TEST_F(Secs1LinkTest, UnansweredBlockIsASendErrorAfterTheResends) {
  open();
  auto sending = sendAsync(5);
  int blocks = 0;
  while (const auto b = peer.readByte(1000ms)) {
    if (*b != ENQ) continue;
    peer.write(EOT);
    const auto length = peer.readByte();
    ASSERT_TRUE(length);
    // The length byte does not count the checksum, so two more bytes are read to empty the line
    // before the next ENQ.
    peer.read(*length + 2u);
    ++blocks;  // and no answer
  }
  // One first send and three resends, the same number as for a block answered with NAK.
  EXPECT_EQ(blocks, 4);
  EXPECT_THROW(sending.get(), SecsException);
}

TEST_F(Secs1LinkTest, ReceivedMessagesAreDeliveredOnceAndInOrder) {
  open();
  // Count: N messages, some of them two blocks long, all delivered in order.
  constexpr std::uint32_t kCount = 40;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // Every fifth message, starting with the first, has 300 bytes and needs two blocks; the others
    // have i bytes. The fill byte is i as well, so a mixed-up body is noticed.
    const Bytes body(i % 5 == 0 ? 300 : i, static_cast<std::uint8_t>(i));
    for (const auto& block : equipmentMessage(i + 1, body)) ASSERT_EQ(peer.sendBlock(block), ACK);
  }
  ASSERT_TRUE(inbox.waitCount(kCount));
  const auto got = inbox.messages();
  ASSERT_EQ(got.size(), kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(got[i].header.systemBytes, i + 1);
    EXPECT_TRUE(got[i].header.rBit);
    EXPECT_EQ(got[i].header.stream, 6);
    EXPECT_EQ(got[i].body, Bytes(i % 5 == 0 ? 300 : i, static_cast<std::uint8_t>(i)));
  }
}

TEST_F(Secs1LinkTest, ReceiverRepliesOnTheLinkForEveryPrimaryInOrder) {
  // Count both ways: N primaries in, each answered from the receiver's thread, N replies out.
  // The receiver runs on the link's thread; the pty is no synchronisation the race checker sees.
  std::atomic<Secs1Link*> self = nullptr;
  // The callback sends on the link that calls it, so send() has to work from the link's own thread
  // without waiting for that thread.
  link = std::make_unique<Secs1Link>(peer.device(), 115200, fastSettings(), [&self](Secs1Message m) {
    self.load()->send(BlockHeader{.deviceId = m.header.deviceId, .stream = m.header.stream,
                           .function = static_cast<std::uint8_t>(m.header.function + 1),
                           .systemBytes = m.header.systemBytes},
               m.body);
  });
  // Set before the peer sends its first block, so the callback never loads a null pointer.
  self = link.get();
  constexpr std::uint32_t kCount = 25;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // Message 7 has 260 bytes, so both the primary and its reply take two blocks, of 244 and 16
    // data bytes.
    const Bytes body(i == 7 ? 260 : i, static_cast<std::uint8_t>(i));
    for (const auto& block : equipmentMessage(100 + i, body, 1)) ASSERT_EQ(peer.sendBlock(block), ACK);
    Bytes replyBody;
    for (bool last = false; !last;) {
      const Bytes block = peer.receiveBlock();
      // 13 bytes are the smallest block: length, 10 header bytes and 2 of checksum. The fixed
      // indexes and the slice below rely on it.
      ASSERT_GE(block.size(), 13u);
      EXPECT_EQ(block[3], 6);      // stream, no W bit
      EXPECT_EQ(block[4], 2);      // function + 1
      EXPECT_EQ(block[10], static_cast<std::uint8_t>(100 + i));
      // The E bit ends the loop, so a two-block reply is collected in full before the next primary
      // goes out.
      last = (block[5] & 0x80) != 0;
      replyBody.insert(replyBody.end(), block.begin() + 11, block.end() - 2);
    }
    EXPECT_EQ(replyBody, body) << "reply " << i;
  }
}

TEST_F(Secs1LinkTest, WrongChecksumIsNakedAfterQuietAndNothingReachesTheReceiver) {
  open();
  auto block = equipmentMessage(9, Bytes{1, 2, 3})[0];
  Bytes bad = block;
  // Flipping the bits of the last byte changes the checksum while length, header and data stay
  // valid.
  bad.back() ^= 0xFF;
  bad.insert(bad.end(), {0x11, 0x22});  // trailing bytes the reader must drain before its NAK
  EXPECT_EQ(peer.sendBlock(bad), NAK);
  EXPECT_TRUE(events->waitFor(SecsEvent::CHECKSUM_ERROR));
  EXPECT_FALSE(inbox.waitCount(1, 200ms));
  // The same block with its correct checksum must now be accepted: a refused block may not be
  // remembered as one already received.
  EXPECT_EQ(peer.sendBlock(block), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  EXPECT_EQ(inbox.messages()[0].body, (Bytes{1, 2, 3}));
}

TEST_F(Secs1LinkTest, LengthByteOutsideTheBlockRangeIsABadBlock) {
  open();
  for (const std::uint8_t length : {std::uint8_t{9}, std::uint8_t{0}, std::uint8_t{255}}) {
    Bytes bad{length};
    // Zeros contain no ENQ, so none of these bytes can be taken for a new line request while the
    // link drains them.
    bad.insert(bad.end(), 12, 0x00);
    EXPECT_EQ(peer.sendBlock(bad), NAK) << "length " << int(length);
  }
  EXPECT_EQ(peer.sendBlock(equipmentMessage(3, {})[0]), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  // Only the good block counts; a second message would have come from one of the bad ones.
  EXPECT_FALSE(inbox.waitCount(2, 200ms));
}

TEST_F(Secs1LinkTest, RepeatedBlockIsIgnored) {
  open();
  const auto blocks = equipmentMessage(4, Bytes(300, 0x07));
  ASSERT_EQ(peer.sendBlock(blocks[0]), ACK);
  // The repeat gets an ACK too, or the peer would go on resending, but its data is not added: the
  // body stays at 300 bytes instead of 244 + 244 + 56 = 544.
  ASSERT_EQ(peer.sendBlock(blocks[0]), ACK);  // as after a lost ACK
  ASSERT_EQ(peer.sendBlock(blocks[1]), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  EXPECT_EQ(inbox.messages()[0].body, Bytes(300, 0x07));
  EXPECT_TRUE(events->waitFor(SecsEvent::DUPLICATE_MESSAGE));
}

TEST_F(Secs1LinkTest, RepeatedMessageIsDispatchedOnceUnlessDuplicatesAreAllowed) {
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    auto settings = fastSettings();
    settings.allowDuplicateMessages = allow;
    // The old link goes first, so it cannot deliver anything after the inbox is cleared and does
    // not share the device with the new one.
    link.reset();
    inbox.clear();
    open(settings);
    const auto block = equipmentMessage(8, Bytes{5})[0];
    ASSERT_EQ(peer.sendBlock(block), ACK);
    ASSERT_EQ(peer.sendBlock(block), ACK);
    // A different message at the end acts as a marker: once it is there, the repeat before it has
    // been handled. Expected are 8, 8, 9 with duplicates allowed and 8, 9 without.
    ASSERT_EQ(peer.sendBlock(equipmentMessage(9, Bytes{6})[0]), ACK);
    const std::size_t expected = allow ? 3 : 2;
    ASSERT_TRUE(inbox.waitCount(expected));
    EXPECT_FALSE(inbox.waitCount(expected + 1, 200ms));
    EXPECT_EQ(inbox.messages().back().body, Bytes{6});
  }
}

TEST_F(Secs1LinkTest, HostYieldsTheLineInContentionThenSendsItsOwnMessage) {
  open(fastSettings(/*isHost=*/true));
  auto sending = sendAsync(21);
  ASSERT_EQ(peer.readByte(), ENQ);
  // The equipment bids at the same moment and, as master, waits for the host's EOT.
  peer.write(ENQ);
  ASSERT_EQ(peer.readByte(), EOT);
  // Written directly, without another ENQ, because the host's EOT has already granted the line.
  peer.write(equipmentMessage(22, Bytes{1})[0]);
  ASSERT_EQ(peer.readByte(), ACK);
  // The host's own message was postponed, not lost: it bids again and sends without a new call to
  // send().
  const Bytes hostBlock = peer.receiveBlock();
  sending.get();
  EXPECT_EQ(hostBlock[10], 21);  // last system byte of the host's S1F1
  ASSERT_TRUE(inbox.waitCount(1));
  EXPECT_EQ(inbox.messages()[0].header.systemBytes, 22u);
  EXPECT_TRUE(events->waitFor(SecsEvent::CONTENTION, "In contention"));
}

TEST_F(Secs1LinkTest, HostThatLosesEveryContentionFailsTheSendInsteadOfLooping) {
  open(fastSettings(/*isHost=*/true));
  auto sending = sendAsync(23);
  int bids = 0;
  // A peer that bids against every ENQ and then never sends its block.
  while (const auto b = peer.readByte(1000ms)) {
    // The host's EOT also arrives here and is skipped; only its bids are counted.
    if (*b == ENQ) {
      ++bids;
      peer.write(ENQ);
    }
  }
  EXPECT_THROW(sending.get(), SecsException);
  // Lost contentions use up the same number of attempts as unanswered ENQs, so send() ends with an
  // exception.
  EXPECT_EQ(bids, 3);
}

TEST_F(Secs1LinkTest, EquipmentKeepsTheLineInContention) {
  open(fastSettings(/*isHost=*/false));
  auto sending = sendAsync(31);
  ASSERT_EQ(peer.readByte(), ENQ);
  peer.write(ENQ);                           // the host bids too ...
  EXPECT_FALSE(peer.readByte(60ms));         // ... the equipment does not answer it ...
  peer.write(EOT);                           // ... and the host, as slave, grants the line
  const auto length = peer.readByte();
  ASSERT_EQ(length, 10);
  // The length byte was read separately, so these are 10 header bytes and 2 of checksum, and index
  // 0 is the first header byte, unlike in the blocks from receiveBlock().
  const Bytes block = peer.read(12);
  peer.write(ACK);
  sending.get();
  EXPECT_EQ(block[0] & 0x80, 0x80);  // R bit: sent by the equipment
}

TEST_F(Secs1LinkTest, LineNoiseBetweenBlocksIsSurvived) {
  open();
  // Every byte but ENQ, which would be a line request.
  Bytes noise;
  // 37 is odd, so i * 37 modulo 256 takes each byte value exactly once, in scattered order.
  for (int i = 0; i < 256; ++i) noise.push_back(static_cast<std::uint8_t>(i * 37));
  std::erase(noise, ENQ);
  peer.write(noise);
  ASSERT_EQ(peer.sendBlock(equipmentMessage(12, Bytes{9, 9})[0]), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  EXPECT_EQ(inbox.messages()[0].body, (Bytes{9, 9}));
}

TEST_F(Secs1LinkTest, MessageThatNeverCompletesIsDroppedAfterT4) {
  open();
  const auto blocks = equipmentMessage(13, Bytes(300, 1));
  ASSERT_EQ(peer.sendBlock(blocks[0]), ACK);
  // Waiting for the event makes sure that the first block has been dropped before the late one is
  // sent.
  const auto dropped = events->waitFor(SecsEvent::T4_TIMEOUT_ERROR, "T4 Timeout");
  ASSERT_TRUE(dropped);
  // The late last block no longer completes anything.
  ASSERT_EQ(peer.sendBlock(blocks[1]), ACK);
  ASSERT_EQ(peer.sendBlock(equipmentMessage(14, Bytes{2})[0]), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  // Neither the lone second block nor the dropped first one may show up as a message; only number
  // 14 does.
  EXPECT_FALSE(inbox.waitCount(2, 200ms));
  EXPECT_EQ(inbox.messages()[0].header.systemBytes, 14u);
}

TEST_F(Secs1LinkTest, ReassemblyStopsAtTheMessageLengthLimit) {
  auto settings = fastSettings();
  settings.maxMessageLength = 300;
  open(settings);
  // The blocks carry 244 and 156 bytes, so the limit of 300 is passed only with the second. Both
  // are still acknowledged; the message is dropped, not the block refused.
  for (const auto& block : equipmentMessage(15, Bytes(400, 1))) ASSERT_EQ(peer.sendBlock(block), ACK);
  EXPECT_TRUE(events->waitFor(SecsEvent::BLOCK_RECEIVE_ERROR, "Message Too Long"));
  // A body of exactly 300 bytes is still allowed, and it shows that the link recovers after the
  // dropped message.
  ASSERT_EQ(peer.sendBlock(equipmentMessage(16, Bytes(300, 2))[0]), ACK);
  ASSERT_EQ(peer.sendBlock(equipmentMessage(16, Bytes(300, 2))[1]), ACK);
  ASSERT_TRUE(inbox.waitCount(1));
  EXPECT_EQ(inbox.messages()[0].header.systemBytes, 16u);
}

TEST_F(Secs1LinkTest, PulledCableClosesTheLinkAndFailsTheSender) {
  std::promise<std::string> closedReason;
  // set_value() throws when called twice, so the test relies on the close callback running once.
  link = std::make_unique<Secs1Link>(peer.device(), 9600, fastSettings(), [](Secs1Message) {},
                                     [&](const std::string& reason) { closedReason.set_value(reason); });
  auto sending = sendAsync(40);
  // Seeing the ENQ proves that the send is under way, so the cable is pulled in the middle of a
  // handshake.
  ASSERT_EQ(peer.readByte(), ENQ);
  peer.pullCable();
  auto reason = closedReason.get_future();
  ASSERT_EQ(reason.wait_for(kWait), std::future_status::ready);
  EXPECT_THROW(sending.get(), SecsException);
  EXPECT_FALSE(link->isOpen());
  EXPECT_TRUE(events->waitFor(SecsEvent::PORT_ERROR, "Error Reading the Port"));
}

TEST(Secs1Port, DevicesThatCannotCarryALineGiveAClearError) {
  PtyPeer pty;
  // One device that does not exist, one that exists but is no terminal, and a real pseudo-terminal
  // with a baud rate that cannot be set.
  const struct {
    std::string device;
    int baud;
    std::string text;
  } cases[] = {
      {"/dev/corvane-no-such-port", 9600, "Port Does Not Exist - Possible Ports Are:"},
      {"/dev/null", 9600, "Not a serial port: /dev/null"},
      {pty.device(), 12345, "Cannot set requested baud rate 12345"},
  };
  for (const auto& c : cases) {
    try {
      SerialPort port(c.device, c.baud);
      ADD_FAILURE() << c.device << " opened";
    } catch (const SecsException& e) {
      // rfind with position 0 tests for a prefix, so the message may go on after the text, for
      // instance with a list of ports that differs between machines.
      EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace corvane::secs::secs1::test
