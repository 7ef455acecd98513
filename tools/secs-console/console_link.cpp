/*
 * Builds one front from the options, serial or HSMS, and manages its life from construction
 * through open to destroy. The constructor sets the logger and the handler before open calls
 * connect. The session is asked for afresh each time, since it may come and go; waitSelected
 * merely polls selectedSession. passive_ and serial_ remember which front was built, and the
 * static casts in open rely on them.
 */
#include "tools/secs-console/console_link.h"

#include <thread>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs1/secs1_front.h"
#include "tools/secs-console/stop_signal.h"

namespace corvane::console {

namespace {

std::shared_ptr<secs::SecsLink> makeSerialFront(const ConsoleOptions& options) {
  secs::secs1::Secs1Settings line;
  line.t1 = options.t1;
  line.t2 = options.t2;
  line.t4 = options.t4;
  line.isHost = !options.equipment;
  // The serial line borrows its message length limit from the HSMS settings.
  line.maxMessageLength = secs::hsms::HsmsSettings::instance().maxMessageLength();
  auto front = std::make_shared<secs::secs1::Secs1Front>(*options.serial, options.baud, options.deviceId, line);
  front->setReplyTimeout(options.t3);
  return front;
}

// Reads options.active without a test: the constructor has ruled out serial, and parseCommandLine
// lets exactly one side be chosen.
std::shared_ptr<secs::SecsLink> makeHsmsFront(const ConsoleOptions& options, bool keepReconnecting) {
  std::shared_ptr<secs::hsms::HsmsFront> front;
  if (options.passivePort) {
    front = secs::hsms::HsmsPassiveFront::create(*options.passivePort, options.deviceId);
  } else {
    auto active = std::make_shared<secs::hsms::HsmsActiveFront>(options.active->host, options.active->port,
                                                                options.deviceId);
    if (keepReconnecting) active->setRetryInterval(options.t5);
    front = std::move(active);
  }
  front->setTimers({.t3 = options.t3, .t5 = options.t5, .t6 = options.t6, .t7 = options.t7, .t8 = options.t8,
                    .linkTestInterval = options.linkTest});
  return front;
}

}  // namespace

ConsoleLink::ConsoleLink(const ConsoleOptions& options, secs::LoggerPtr wire, secs::MessageHandlerPtr handler,
                         bool keepReconnecting)
    : front_(options.serial ? makeSerialFront(options) : makeHsmsFront(options, keepReconnecting)),
      passive_(options.passivePort.has_value()),
      serial_(options.serial.has_value()) {
  front_->setLogger(std::move(wire));
  // Also what makes sessions for the device id valid on the passive side.
  front_->addMessageHandler(std::move(handler));
}

ConsoleLink::~ConsoleLink() {
  // Leave politely: the peer then sees a separation, not a broken connection.
  if (const auto session = std::dynamic_pointer_cast<secs::hsms::HsmsSession>(selectedSession())) {
    // An exception leaving the destructor would end the program before destroy is reached.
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
  if (serial_) {
    const auto* line = static_cast<const secs::secs1::Secs1Front*>(front_.get());
    // A missing session after connect is taken as a line that could not be opened.
    if (!front_->getSessionManager()) return false;
    printer.print("serial line " + line->device() + " open at " + std::to_string(line->baudRate()) + " baud as " +
                  (line->isHost() ? "host" : "equipment"));
    return true;
  }
  // For an active link, true only means that connect returned; whether a session is selected must
  // be asked separately.
  if (!passive_) return true;
  const auto port = std::static_pointer_cast<secs::hsms::HsmsPassiveFront>(front_)->listeningPort();
  if (port == 0) return false;
  printer.print("listening on port " + std::to_string(port));
  return true;
}

std::shared_ptr<secs::Session> ConsoleLink::selectedSession() const {
  // The local shared_ptr keeps the session alive between the test and the return.
  auto session = front_->getSessionManager();
  if (!session) return nullptr;
  const auto* hsms = dynamic_cast<const secs::hsms::HsmsSession*>(session.get());
  return (hsms ? hsms->isSelected() : session->isOpen()) ? session : nullptr;
}

std::shared_ptr<secs::Session> ConsoleLink::waitSelected() const {
  // Waiting for a host has no natural bound: the engineer ends the program when none comes.
  while (!stopRequested()) {
    if (auto session = selectedSession()) return session;
    // Sets the polling pace: a stop or a selection is noticed after about 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

}  // namespace corvane::console
