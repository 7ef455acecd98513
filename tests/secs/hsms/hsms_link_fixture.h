// The fixture of the socket tests: fast timers, a warm process (so the counts of threads and
// descriptors taken as baseline are stable), a recorder of bus events, helpers that bring up
// an active link against a raw equipment or a raw host against a passive front, and the check
// at the end of every test that nothing leaked. Runs on the test thread.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/transaction_settings.h"
#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/secs/session_test_support.h"

namespace corvane::secs::hsms::test {

using secs::test::Outcomes;
using secs::test::TableHandler;

class HsmsLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    { TcpListener warmUp(0); }
    TransactionSettings::instance().setTimeoutTick(5ms);
    TransactionSettings::instance().setTimeoutResolution(1ms);
    baseline_ = Resources{};
    events = EventRecorder::start();
  }

  void TearDown() override {
    for (auto& front : actives_) front->destroy();
    for (auto& front : passives_) front->destroy();
    actives_.clear();
    passives_.clear();
    EXPECT_TRUE(backTo(baseline_)) << "threads " << Resources{}.threads << " of "
                                   << baseline_.threads << ", descriptors "
                                   << Resources{}.descriptors << " of " << baseline_.descriptors;
    TransactionSettings::instance().reset();
    HsmsSettings::instance().reset();
    MessageSettings::instance().reset();
  }

  // An active front that connects to `server`; the raw equipment answers the Select.req with
  // `status`. Returns the equipment's end and the Select.req it received.
  std::shared_ptr<HsmsActiveFront> connectActive(RawServer& server, std::optional<RawPeer>& peer,
                                                 std::uint8_t status = 0, Bytes* selectReq = nullptr) {
    auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), 1);
    actives_.push_back(front);
    front->setTimers(front->timers().with(&HsmsTimers::t6, 300ms));
    front->setTimers(front->timers().with(&HsmsTimers::t3, 2000ms));
    auto connecting = std::async(std::launch::async, [front] { front->connect(); });
    peer = server.accept();
    if (!peer) throw std::runtime_error("the front did not connect");
    const auto request = peer->expectFrame();
    if (selectReq) *selectReq = request;
    peer->send(control(2, systemBytesOf(request), status));
    connecting.get();
    return front;
  }

  std::shared_ptr<HsmsPassiveFront> listenPassive(std::uint16_t deviceId = 1) {
    auto front = HsmsPassiveFront::create(0, deviceId);
    passives_.push_back(front);
    front->addMessageHandler(equipmentHandler);
    front->setTimers(front->timers().with(&HsmsTimers::t7, 2000ms));
    front->setTimers(front->timers().with(&HsmsTimers::t8, 2000ms));
    front->setTimers(front->timers().with(&HsmsTimers::t6, 300ms));
    front->connect();
    return front;
  }

  // A raw host that connected to the passive front and was selected.
  RawPeer selectedHost(const HsmsPassiveFront& front, std::uint32_t system = 0x100) {
    auto host = RawPeer::connectTo(front.listeningPort());
    host.send(control(1, system));
    const auto response = host.expectFrame();
    if (response != header(0xFFFF, 0, 0, 0, 2, system)) throw std::runtime_error("select refused");
    return host;
  }

  // True when the link still answers a Linktest.req (frames sent before the answer are skipped).
  static bool answersLinktest(RawPeer& peer, std::uint32_t system = 0x7777) {
    peer.send(control(5, system));
    Bytes reply;
    while (peer.readFrame(reply) == RawPeer::Read::Frame) {
      if (reply == header(0xFFFF, 0, 0, 0, 6, system)) return true;
    }
    return false;
  }

  std::shared_ptr<EventRecorder> events;
  // The passive front's handler for its device id: sessions for that id are valid.
  std::shared_ptr<TableHandler> equipmentHandler = std::make_shared<TableHandler>();

 private:
  Resources baseline_;
  std::vector<std::shared_ptr<HsmsActiveFront>> actives_;
  std::vector<std::shared_ptr<HsmsPassiveFront>> passives_;
};

}  // namespace corvane::secs::hsms::test
