// SECS-I over a pseudo-terminal cable paced at a real line's speed: S1F1/S1F2 round trips between
// the library as host and the library as equipment, next to what the line can carry at all (every
// byte of both handshakes and blocks, 10 bits a byte, over the baud rate); a baud rate of 0 is an
// unpaced cable. A round trip that loses its reply fails the run.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/secs/message_handler.h"
#include "engine/secs/secs1/secs1_front.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_format_text.h"
#include "engine/secs/secs_msg.h"
#include "tests/secs/secs1/pty_pair.h"

namespace corvane::secs::secs1 {
namespace {

struct Answering final : MessageHandler {
  Answering() {
    table.on(1, 1, [](const SecsMsgPtr& m) {
      auto body = std::make_shared<SecsFormat00>();
      body->add(std::make_shared<SecsFormat20>(std::string("TOOL")));
      body->add(std::make_shared<SecsFormat20>(std::string("1.0")));
      auto reply = SecsMsg::make(1, 2, body, m->getSession());
      reply->setReplyBit(false);
      reply->setSystemBytes(m->getSystemBytes());
      m->getSession()->send(reply);
      return true;
    });
  }
  const MessageHandlerTable& operations() const override { return table; }
  MessageHandlerTable table;
};

// Bytes on the line for one round trip: each message is ENQ, EOT, its block (length byte,
// header, body, checksum) and ACK.
constexpr std::size_t kRequestBody = 0;
constexpr std::size_t kReplyBody = 2 + (2 + 4) + (2 + 3);  // <L [2] <A "TOOL"> <A "1.0">>
constexpr std::size_t lineBytes(std::size_t body) { return 3 + 1 + kHeaderSize + body + 2; }
constexpr std::size_t kRoundTripBits = 10 * (lineBytes(kRequestBody) + lineBytes(kReplyBody));

void BM_Secs1RoundTrip(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  test::PtyPair cable(baud);
  Secs1Settings host;
  Secs1Settings equipment;
  equipment.isHost = false;
  auto hostFront = std::make_shared<Secs1Front>(cable.first(), baud, 1, host);
  auto equipmentFront = std::make_shared<Secs1Front>(cable.second(), baud, 1, equipment);
  equipmentFront->addMessageHandler(std::make_shared<Answering>());
  hostFront->initializeConnection();
  equipmentFront->initializeConnection();
  const auto session = hostFront->getSessionManager();
  std::int64_t answered = 0;
  for (auto _ : state) {
    auto request = SecsMsg::make(1, 1, nullptr, session);
    request->setReplyBit(true);
    if (!session->sendMessageAndWait(request)) {
      state.SkipWithError("a round trip lost its reply");
      break;
    }
    ++answered;
  }
  state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
  // 0 for the unpaced cable, which has no line limit: there the figure is the library's own cost.
  state.counters["line_limit_per_s"] = static_cast<double>(baud) / kRoundTripBits;
  hostFront->destroy();
  equipmentFront->destroy();
}
BENCHMARK(BM_Secs1RoundTrip)->Arg(9600)->Arg(115200)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace corvane::secs::secs1
