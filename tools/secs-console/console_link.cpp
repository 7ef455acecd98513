#include "tools/secs-console/console_link.h"

#include <thread>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_passive_front.h"
#include "tools/secs-console/stop_signal.h"

namespace corvane::console {

ConsoleLink::ConsoleLink(const ConsoleOptions& options, secs::LoggerPtr wire, secs::MessageHandlerPtr handler,
                         bool keepReconnecting)
    : passive_(options.passivePort.has_value()) {
  if (passive_) {
    front_ = secs::hsms::HsmsPassiveFront::create(*options.passivePort, options.deviceId);
  } else {
    auto active = std::make_shared<secs::hsms::HsmsActiveFront>(options.active->host, options.active->port,
                                                                options.deviceId);
    if (keepReconnecting) active->setRetryInterval(options.t5);
    front_ = std::move(active);
  }
  front_->setTimers({.t3 = options.t3, .t5 = options.t5, .t6 = options.t6, .t7 = options.t7, .t8 = options.t8,
                     .linkTestInterval = options.linkTest});
  front_->setLogger(std::move(wire));
  // Also what makes sessions for the device id valid on the passive side.
  front_->addMessageHandler(std::move(handler));
}

ConsoleLink::~ConsoleLink() {
  // Leave politely: the peer then sees a separation, not a broken connection.
  if (const auto session = selectedSession()) {
    try {
      session->separateSession();
    } catch (const std::exception&) {
      // The connection is gone already; closing it is all that is left.
    }
  }
  front_->destroy();
}

bool ConsoleLink::open(ConsolePrinter& printer) {
  front_->connect();
  if (!passive_) return true;
  const auto port = std::static_pointer_cast<secs::hsms::HsmsPassiveFront>(front_)->listeningPort();
  if (port == 0) return false;
  printer.print("listening on port " + std::to_string(port));
  return true;
}

std::shared_ptr<secs::hsms::HsmsSession> ConsoleLink::selectedSession() const {
  auto session = front_->getSessionManager();
  return session && session->isSelected() ? session : nullptr;
}

std::shared_ptr<secs::hsms::HsmsSession> ConsoleLink::waitSelected() const {
  // Waiting for a host has no natural bound: the engineer ends the program when none comes.
  while (!stopRequested()) {
    if (auto session = selectedSession()) return session;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

}  // namespace corvane::console
