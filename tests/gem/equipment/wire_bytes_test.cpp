// The equipment's answers byte for byte, to a host that frames its messages by hand: guards
// against the equipment and the library's own host sharing one wrong encoding.
#include "tests/gem/equipment/equipment_fixture.h"
#include "tests/secs/hsms/hsms_test_support.h"

namespace corvane::gem::equipment::test {
namespace {

namespace raw = secs::hsms::test;

class WireBytesTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    front = secs::hsms::HsmsPassiveFront::create(0, 1);
    equipment->registerWrapperForEquipmentControl(front);
    front->connect();
    equipment->setEnabled(true);
    peer.emplace(raw::RawPeer::connectTo(front->listeningPort()));
    peer->send(raw::control(1, 0x10));
    ASSERT_EQ(peer->expectFrame(), raw::header(0xFFFF, 0, 0, 0, 2, 0x10));
  }
  void TearDown() override {
    peer.reset();
    EquipmentTest::TearDown();
  }
  std::optional<raw::RawPeer> peer;
};

TEST_F(WireBytesTest, EstablishAndIdentityAnswers) {
  struct Row {
    const char* what;
    std::uint8_t stream, function;
    raw::Bytes body;
    raw::Bytes reply;  // header bytes 2 and 3, then the body
  };
  // <L[2] <B 0> <L[2] <A "EQUIPMENT"> <A "1.0">>>
  const raw::Bytes identity = {0x01, 0x02, 0x41, 0x09, 'E', 'Q', 'U', 'I', 'P', 'M', 'E', 'N', 'T', 0x41, 0x03, '1', '.', '0'};
  raw::Bytes established = {0x01, 0x02, 0x21, 0x01, 0x00};
  established.insert(established.end(), identity.begin(), identity.end());
  const Row rows[] = {
      {"S1F13", 1, 13, {0x01, 0x00}, established},
      {"S1F3 of one status variable", 1, 3, {0x01, 0x01, 0xB1, 0x04, 0x00, 0x00, 0x00, 0x64},
       {0x01, 0x01, 0xB1, 0x00}},
      {"S2F13 of a constant", 2, 13, {0x01, 0x01, 0xB1, 0x04, 0x00, 0x00, 0x00, 0xC8},
       {0x01, 0x01, 0xB1, 0x04, 0x00, 0x00, 0x00, 0x28}},
  };
  equipment->online().changeState(ControlState::REMOTE_ONLINE);
  std::uint32_t system = 0x100;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    peer->send(raw::data(1, row.stream, row.function, true, ++system, row.body));
    raw::Bytes expected = raw::header(1, row.stream, static_cast<std::uint8_t>(row.function + 1), 0, 0, system);
    expected.insert(expected.end(), row.reply.begin(), row.reply.end());
    // Event reports of the control state may come first; the answer is the frame of our system bytes.
    raw::Bytes frame;
    do {
      frame = peer->expectFrame();
    } while (raw::systemBytesOf(frame) != system);
    EXPECT_EQ(frame, expected);
  }
}

}  // namespace
}  // namespace corvane::gem::equipment::test
