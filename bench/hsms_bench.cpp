// HSMS over loopback: request/reply round trips through the library, each next to a raw-socket
// loop doing the same framing by hand, the physical limit of the machine.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "bench/bench_equipment.h"
#include "bench/raw_loopback.h"
#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_msg.h"
#include "tests/secs/hsms/hsms_test_support.h"

namespace corvane::secs::hsms {
namespace {

using test::Bytes;
using test::RawPeer;
using test::RawServer;

constexpr std::uint16_t kDevice = 1;

// An S6F11 body of 98 bytes: DATAID, CEID, one report of twelve U4 values.
Bytes eventReportBody() {
  Bytes body{0x01, 0x03, 0xB1, 0x04, 0, 0, 0, 1, 0xB1, 0x04, 0, 0, 0x0F, 0xA0, 0x01, 0x01, 0x01, 0x02,
             0xB1, 0x04, 0, 0, 0, 1, 0x01, 0x0C};
  for (std::uint8_t i = 0; i < 12; ++i) body.insert(body.end(), {0xB1, 0x04, 0, 0, 0, i});
  return body;
}

using bench::Answerer;

// A selected raw link to a raw answerer: what the library's figures are compared with.
struct RawLink : bench::RawLink {
  RawLink(int stream, int function, Bytes replyBody) : bench::RawLink(kDevice, stream, function, std::move(replyBody)) {}
};

// The library as host: an active front selected by a raw answerer.
struct HostLink {
  RawServer server;
  std::optional<Answerer> answerer;
  std::shared_ptr<HsmsActiveFront> front;

  HostLink(int stream, int function, Bytes replyBody)
      : front(std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), kDevice)) {
    auto connecting = std::async(std::launch::async, [this] { return front->connect(); });
    auto accepted = server.accept();
    answerer.emplace(std::move(*accepted), kDevice, stream, function, std::move(replyBody));
    connecting.get();
  }
  ~HostLink() { front->disconnect(); }
};

void BM_HsmsS1F1RoundTrip(benchmark::State& state) {
  HostLink link(1, 1, {0x01, 0x00});
  const auto session = link.front->getSessionManager();
  for (auto _ : state) {
    if (!session->sendMessageAndWait(SecsMsg::make("S1F1"))) state.SkipWithError("no reply");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HsmsS1F1RoundTrip)->UseRealTime();

void BM_RawS1F1RoundTrip(benchmark::State& state) {
  RawLink link(1, 1, {0x01, 0x00});
  std::uint32_t system = 100;
  for (auto _ : state) {
    link.client->send(test::data(kDevice, 1, 1, true, ++system));
    link.client->expectFrame();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawS1F1RoundTrip)->UseRealTime();

// The library as host receives S6F11 from a raw equipment and answers S6F12 from its handler.
struct AcknowledgingHandler : MessageHandler {
  AcknowledgingHandler() {
    table.on(6, 11, [](const SecsMsgPtr& event) {
      auto reply = SecsMsg::make("S6F12", std::make_shared<SecsFormat10>(std::uint8_t{0}));
      reply->setPrimaryMessage(event);
      event->getSession()->send(reply);
      return true;
    });
  }
  const MessageHandlerTable& operations() const override { return table; }
  MessageHandlerTable table;
};

void BM_HsmsS6F11Acknowledged(benchmark::State& state) {
  // Here the raw side is the equipment: it sends S6F11 and reads the host's S6F12.
  RawServer server;
  auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), kDevice);
  front->addMessageHandler(std::make_shared<AcknowledgingHandler>());
  auto connecting = std::async(std::launch::async, [&] { return front->connect(); });
  auto equipment = server.accept();
  const Bytes select = equipment->expectFrame();
  equipment->send(test::control(2, test::systemBytesOf(select)));
  connecting.get();
  const Bytes body = eventReportBody();
  std::uint32_t system = 100;
  std::int64_t answered = 0;
  for (auto _ : state) {
    equipment->send(test::data(kDevice, 6, 11, true, ++system, body));
    if (bench::answersEvent(equipment->expectFrame(), system)) ++answered;
  }
  state.SetItemsProcessed(state.iterations());
  bench::reportEventsLost(state, state.iterations(), answered);
  front->disconnect();
}
BENCHMARK(BM_HsmsS6F11Acknowledged)->UseRealTime();

void BM_RawS6F11Acknowledged(benchmark::State& state) {
  RawLink link(6, 11, {0x21, 0x01, 0x00});
  const Bytes body = eventReportBody();
  std::uint32_t system = 100;
  std::int64_t answered = 0;
  for (auto _ : state) {
    link.client->send(test::data(kDevice, 6, 11, true, ++system, body));
    if (bench::answersEvent(link.client->expectFrame(), system)) ++answered;
  }
  state.SetItemsProcessed(state.iterations());
  bench::reportEventsLost(state, state.iterations(), answered);
}
BENCHMARK(BM_RawS6F11Acknowledged)->UseRealTime();

// The raw equipment sends S6F11 with up to N unanswered; a raw thread answers each at once.
void BM_RawS6F11Window(benchmark::State& state) {
  RawLink link(6, 11, {0x21, 0x01, 0x00});
  bench::streamEvents(state, *link.client, kDevice, state.range(0), bench::waferReport);
}
BENCHMARK(BM_RawS6F11Window)->Arg(1)->Arg(8)->UseRealTime();

}  // namespace
}  // namespace corvane::secs::hsms
