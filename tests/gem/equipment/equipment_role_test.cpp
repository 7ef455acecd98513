// A runtime controller acting as equipment with GEM on: its passive link (or, when it names its
// host, the connection it makes to that host) is served by the equipment side of GEM under the
// tool's name, for its device id only; a host controller never takes the role; and no engine
// property switches the control state model's safety off.
#include <fstream>
#include <sstream>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/equipment_role.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "tests/gem/equipment/equipment_fixture.h"
#include "tests/runtime/test_tool.h"

namespace corvane::gem::equipment::test {
namespace {

// The local address a TCP port is listened on, in the kernel's hex form ("0100007F" for
// 127.0.0.1), or empty when nothing listens on it.
std::string listeningAddress(std::uint16_t port) {
  // Both tables are read because a socket opened for IPv6 is listed only in the second, even when
  // it also takes IPv4 connections. A match in the IPv4 table wins.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line holds the column titles and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const auto colon = local.rfind(':');
      // 0A is the kernel's code for a listening socket. Without this test, an established
      // connection using the same local port could be taken for the listener.
      if (state != "0A" || colon == std::string::npos) continue;
      // The port is in hexadecimal, so "0100007F:1F90" matches port 8080 and yields "0100007F".
      if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) return local.substr(0, colon);
    }
  }
  return {};
}

// A controller of no project: no beans, only its passive link.
class PlainTool : public runtime::CorvaneController {
 public:
  BeanList getAllMessages() override { return {}; }
  BeanList getAutoResponseMessages() override { return {}; }
};

class EquipmentRoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count is taken before the tool exists, so that TearDown can wait until the threads the
    // test started are gone.
    baselineThreads = threadCount();
    // These settings are shared by the whole process, which is why TearDown resets them.
    secs::TransactionSettings::instance().setTimeoutTick(5ms);
    tool = std::make_shared<PlainTool>();
    tool->setControllerName(runtime::test::uniqueToolName());
    tool->setDeviceId(7);
    tool->setGemCompliant(true);
    tool->enableAutoconnect();
    // The port comes last, after the name, the device id and the GEM flag. The tests use the link
    // right after this call and expect it to be listening already.
    tool->setPort(freePort());
  }
  void TearDown() override {
    // Only tests that call establish() have a host here.
    if (host) host->destroy();
    // A test may have destroyed the tool already, so destroy() has to accept a second call.
    tool->destroy();
    waitForThreads(baselineThreads);
    secs::TransactionSettings::instance().reset();
  }

  // A port nothing listens on now (a passive link below 128 would be a serial port).
  static std::int32_t freePort() {
    // Port 0 lets the system choose an unused port. The probe goes out of scope on return, before
    // the number is given to a tool.
    secs::hsms::TcpListener probe(0);
    return probe.localPort();
  }
  std::uint16_t port() const {
    const auto passive = std::dynamic_pointer_cast<secs::hsms::HsmsPassiveFront>(tool->passiveLink());
    // Zero stands for no passive link, including the case where the tool's link is an active one.
    return passive ? passive->listeningPort() : 0;
  }
  // A host with `deviceId` on the tool's passive link, and its S1F13's outcome.
  secs::TransactionPtr establish(std::uint16_t deviceId) {
    host = std::make_shared<secs::hsms::HsmsActiveFront>("127.0.0.1", port(), deviceId);
    // T3 limits the wait for a reply, so a request that the tool leaves unanswered costs 300 ms.
    host->setTimers(host->timers().with(&secs::hsms::HsmsTimers::t3, 300ms));
    host->connect();
    const auto session = host->getSessionManager();
    // Callers must check for null before they ask for the response, which may itself be null when
    // no reply came.
    if (!session) return nullptr;
    auto request = secs::SecsMsg::make(1, 13, l());
    request->setReplyBit(true);
    auto transaction = session->sendMessage(request);
    (void)session->waitForReply(transaction);
    return transaction;
  }

  std::size_t baselineThreads = 0;
  std::shared_ptr<PlainTool> tool;
  std::shared_ptr<secs::hsms::HsmsActiveFront> host;
};

TEST_F(EquipmentRoleTest, TheEquipmentListensOnLoopbackUnlessAnAddressIsGiven) {
  EXPECT_EQ(listeningAddress(port()), "0100007F") << "the tool playing the equipment";
  struct Row {
    const char* what;
    bool gem;
    std::string address;
    std::string listened;  // empty: anything but loopback
  };
  // The fixture's tool covers GEM on without an address. These rows change one condition each: GEM
  // off, then GEM on with an explicit address.
  const Row rows[] = {
      {"a host's passive link listens as before", false, "", ""},
      {"the equipment takes the address given", true, "0.0.0.0", "00000000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto other = std::make_shared<PlainTool>();
    other->setControllerName(runtime::test::uniqueToolName());
    other->setDeviceId(8);
    other->setGemCompliant(row.gem);
    other->setPassiveAddress(row.address);
    other->enableAutoconnect();
    other->setPort(freePort());
    const auto passive = std::dynamic_pointer_cast<secs::hsms::HsmsPassiveFront>(other->passiveLink());
    ASSERT_TRUE(passive);
    const auto listened = listeningAddress(passive->listeningPort());
    // An empty result has to stop the test here, since it also differs from "0100007F" and would
    // pass the check for anything but loopback.
    ASSERT_FALSE(listened.empty()) << "nothing listens on the tool's port";
    if (row.listened.empty()) {
      EXPECT_NE(listened, "0100007F");
    } else {
      EXPECT_EQ(listened, row.listened);
    }
    // TearDown knows only the fixture's tool, so each row ends its own before the next begins.
    other->destroy();
  }
}

TEST_F(EquipmentRoleTest, ThePassiveLinkIsServedAsTheToolsEquipment) {
  ASSERT_NE(port(), 0);
  ASSERT_TRUE(GemEquipment::hasGemEquipment(tool->getControllerName()));
  const auto equipment = GemEquipment::getGemEquipmentFor(tool->getControllerName());
  const auto recorder = std::make_shared<Recorder>();
  // The listener is added before the host connects, so it is in place for the state changes that
  // follow.
  equipment->addListener(recorder);
  const auto transaction = establish(7);
  ASSERT_TRUE(transaction && transaction->response());
  EXPECT_EQ(transaction->response()->className(), "S1F14");
  // The state is waited for because the arrival of the S1F14 does not prove that the equipment has
  // finished its own transition.
  EXPECT_TRUE(recorder->waitUntil(
      [&] { return equipment->communications().getCurrentState() == CommunicationState::COMMUNICATING; }));
  tool->destroy();
  // The test still holds the tool object, so it is destroy() that removes the entry, not the end
  // of the object's life.
  EXPECT_FALSE(GemEquipment::hasGemEquipment(tool->getControllerName())) << "the entry goes with the tool";
}

TEST_F(EquipmentRoleTest, AToolNamingItsHostConnectsToItAndIsServedAsTheEquipment) {
  // The host listens this time; the tool connects to it.
  const auto listening = secs::hsms::HsmsPassiveFront::create(0, 9);
  listening->setAddress("127.0.0.1");
  listening->addMessageHandler(std::make_shared<HostHandler>());
  // The listener was created with port 0, so its real port can be read only after this call. The
  // tool is given that port below.
  listening->initializeConnection();
  const auto connecting = std::make_shared<PlainTool>();
  connecting->setControllerName(runtime::test::uniqueToolName());
  connecting->setDeviceId(9);
  connecting->setGemCompliant(true);
  // Naming a host before the port is set makes passiveLink() return an active front, in spite of
  // its name.
  connecting->setHostToConnect("127.0.0.1");
  connecting->enableAutoconnect();
  connecting->setPort(listening->listeningPort());
  EXPECT_TRUE(std::dynamic_pointer_cast<secs::hsms::HsmsActiveFront>(connecting->passiveLink()));
  const auto equipment = GemEquipment::getGemEquipmentFor(connecting->getControllerName());
  const auto recorder = std::make_shared<Recorder>();
  equipment->addListener(recorder);

  // The host's end of the connection the tool made, once it is selected.
  std::shared_ptr<secs::hsms::HsmsSession> session;
  // The session is fetched again on each pass, as it may be null until the tool connects, and a
  // connected session is usable only once selected. The deadline ends the loop if the tool never
  // gets there.
  for (const auto deadline = std::chrono::steady_clock::now() + kDeadline;
       !(session && session->isSelected()) && std::chrono::steady_clock::now() < deadline;
       std::this_thread::yield()) {
    session = listening->getSessionManager();
  }
  ASSERT_TRUE(session && session->isSelected()) << "the tool did not connect";
  auto request = secs::SecsMsg::make(1, 13, l());
  request->setReplyBit(true);
  const auto reply = session->sendMessageAndWait(request);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->className(), "S1F14");
  EXPECT_TRUE(recorder->waitUntil(
      [&] { return equipment->communications().getCurrentState() == CommunicationState::COMMUNICATING; }));
  // Both ends are local to this test and are destroyed here, before TearDown waits for the thread
  // count to fall.
  connecting->destroy();
  listening->destroy();
}

TEST_F(EquipmentRoleTest, AHostOfAnotherDeviceIdIsNotServed) {
  const auto transaction = establish(8);
  ASSERT_TRUE(transaction);
  const auto response = transaction->response();
  // Silence and S9F1, the message for an unrecognized device id, are both accepted; an S1F14 is
  // not. The printed text guards against a null response too.
  EXPECT_TRUE(!response || response->className() == "S9F1") << (response ? response->className() : "");
  EXPECT_NE(GemEquipment::getGemEquipmentFor(tool->getControllerName())->communications().getCurrentState(),
            CommunicationState::COMMUNICATING);
}

TEST_F(EquipmentRoleTest, GemOffEndsTheRoleAndAHostControllerNeverTakesIt) {
  tool->setGemCompliant(false);
  EXPECT_FALSE(GemEquipment::hasGemEquipment(tool->getControllerName()));
  runtime::test::TestTool host;
  runtime::LinkSettings settings;
  // Both controllers are judged with the same settings, so only the kind of controller can account
  // for the different answers.
  settings.gemCompliant = true;
  EXPECT_FALSE(runtime::actsAsEquipment(host, settings));
  EXPECT_TRUE(runtime::actsAsEquipment(*tool, settings));
}

TEST_F(EquipmentRoleTest, NoEnginePropertyAllowsUnsafeControlStateChanges) {
  auto& properties = embedding::EngineProperties::global();
  properties.set("allowUnsafeGEMControlStateChanges", "true");
  properties.set("allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel", "true");
  const auto equipment = GemEquipment::getGemEquipmentFor(tool->getControllerName());
  ASSERT_TRUE(equipment->online().changeState(ControlState::HOST_OFFLINE));
  // The call succeeds although the state stays as it was, so a caller learns of the refusal from
  // the state and not from the return value.
  ASSERT_TRUE(equipment->setValue("ControlState", std::make_shared<secs::SecsFormat51>(5)));
  EXPECT_EQ(equipment->online().getCurrentState(), ControlState::HOST_OFFLINE);
  // Only the program's own flag allows it.
  equipment->online().setAllowUnsafeGEMControlStateChanges(true);
  // The same write as before now takes effect, which shows that the flag alone makes the
  // difference.
  equipment->setValue("ControlState", std::make_shared<secs::SecsFormat51>(5));
  EXPECT_EQ(equipment->online().getCurrentState(), ControlState::REMOTE_ONLINE);
  // The properties are global, so both are put back for tests that run later in the same process.
  properties.set("allowUnsafeGEMControlStateChanges", "false");
  properties.set("allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel", "false");
}

}  // namespace
}  // namespace corvane::gem::equipment::test
