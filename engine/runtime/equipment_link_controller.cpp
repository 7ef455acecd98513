#include "engine/runtime/equipment_link_controller.h"

#include <iostream>

#include <log4cxx/logger.h>

#include "engine/embedding/debug_print.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/controller_properties.h"
#include "engine/runtime/detail/tool_helpers.h"
#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs1/secs1_front.h"

namespace corvane::runtime {

using detail::fromSeconds;
using std::chrono::milliseconds;

namespace {

log4cxx::LoggerPtr voyeurLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("CorvaneVoyeur");
  return instance;
}

}  // namespace

// Hands the bus's PORT_ERROR events to the voyeur, which it refers to weakly.
class EquipmentLinkController::PortErrors final : public secs::SecsEventListener {
 public:
  explicit PortErrors(std::weak_ptr<EquipmentLinkController> voyeur) : voyeur_(std::move(voyeur)) {}
  void secsEvent(const secs::SecsEvent& event) override {
    if (const auto voyeur = voyeur_.lock()) voyeur->portError(event);
  }

 private:
  std::weak_ptr<EquipmentLinkController> voyeur_;
};

EquipmentLinkController::EquipmentLinkController() = default;

EquipmentLinkController::~EquipmentLinkController() { reconnectThread_.stop(); }

void EquipmentLinkController::start() {
  if (!isRunning()) {
    portErrors_ = std::make_shared<PortErrors>(
        std::static_pointer_cast<EquipmentLinkController>(shared_from_this()));
    secs::SecsEventHandler::defaultAddListenerForId(portErrors_, secs::SecsEvent::PORT_ERROR);
  }
  CorvaneController::start();
}

void EquipmentLinkController::stop() {
  if (portErrors_) {
    secs::SecsEventHandler::defaultRemoveListenerForId(portErrors_.get());
    portErrors_.reset();
  }
  reconnectThread_.stop();
  CorvaneController::stop();
}

void EquipmentLinkController::portError(const secs::SecsEvent& event) {
  const auto active = activeLink();
  if (getPort() <= 0 || !active || event.source != active.get()) return;
  if (const auto passive = passiveLink()) passive->disconnect();
  if (reconnectThread_.running()) return;
  reconnectThread_.start("Reconnect Thread", [this](std::stop_token token) { reconnectLoop(token); });
}

void EquipmentLinkController::reconnectLoop(std::stop_token token) {
  while (!token.stop_requested()) {
    try {
      connect(true);
      if (const auto active = activeLink()) active->initializeConnection();
    } catch (const std::exception& error) {
      LOG4CXX_INFO(voyeurLog(), "Equipment not reached again yet: " << error.what());
    }
    const auto active = activeLink();
    const auto session = active ? active->getSessionManager() : nullptr;
    if (session && session->isValid()) {
      try {
        if (const auto passive = passiveLink()) {
          passive->initializeConnection();
        } else {
          connect(true);
        }
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(voyeurLog(), "The host's link was not opened again: " << error.what());
      }
      return;
    }
    const auto s = linkSettings();
    const int32_t t6 = s.active.t6 > 0 ? s.active.t6 : s.passive.t6;
    const auto pause = dynamic_cast<const secs::hsms::HsmsActiveFront*>(active.get())
                           ? std::chrono::seconds(t6)
                           : std::chrono::seconds(5);
    if (!secs::StoppableThread::sleepFor(token, pause)) return;
  }
}

CorvaneController::Link EquipmentLinkController::activeLink() const {
  const std::lock_guard lock(linksMutex_);
  return activeLink_;
}

void EquipmentLinkController::connect(bool sendingMessage) {
  if (connectHeld()) return;
  bool dropped = false;
  {
    const std::lock_guard lock(connectMutex_);
    connectLocked(sendingMessage, dropped);
  }
  // Told without the connect lock: the listener may wake a start-up that is itself connecting.
  if (dropped) activeLinkDropped();
}

void EquipmentLinkController::connectLocked(bool sendingMessage, bool& droppedLink) {
  CorvaneController::connect(sendingMessage);
  const LinkSettings s = linkSettings();
  if (!s.activeToolTarget.empty()) {
    if (activeLink()) return;
    const auto other = findController(s.activeToolTarget);
    if (const auto shared = other ? other->activeLink() : nullptr) {
      exchangeActive(shared);
      attachHandler(shared);
    }
    return;
  }
  Link current;
  std::string currentHost;
  int32_t currentPort = 0;
  {
    const std::lock_guard links(linksMutex_);
    current = activeLink_;
    currentHost = activeHost_;
    currentPort = activeLinkPort_;
  }
  const std::string host = s.equipmentHostName.value_or("");
  // A serial line has no host; its baud rate is fixed when it opens.
  const auto* serial = dynamic_cast<const secs::secs1::Secs1Front*>(current.get());
  const bool hostChanged =
      !current || (serial ? serial->baudRate() != secs::secs1::Secs1Front::effectiveBaudRate(s.baudRate)
                          : currentHost != host);
  const auto deviceId = static_cast<std::uint16_t>(s.deviceId);
  // A new device id takes a new link as a new address does: the open session answers only to
  // the old id, and what the equipment was configured with belonged to it.
  if (current && !hostChanged && currentPort == s.activePort && current->getDeviceId() == deviceId) return;
  if (const auto passive = passiveLink(); passive && passive->getDeviceId() != deviceId) passive->setDeviceId(deviceId);
  if (current) {
    embedding::debugPrint(11, "Disconnecting host link on port  " + std::to_string(currentPort));
    destroyLink(exchangeActive(nullptr), "active");
    droppedLink = true;
  }
  if (s.activePort == s.port && host == "localhost" && !isPassThroughMode()) {
    std::cerr << "Active port points to our passive port on localhost.  You cannot make this connection. "
              << std::endl;
    return;
  }
  if (!(s.autoconnect || sendingMessage) || s.activePort == -1) return;
  if (s.deviceId == -1 && !secs::hsms::HsmsSettings::instance().allIDsValid()) return;
  const std::string tool = getControllerName();
  embedding::debugPrint(6, tool.empty() ? "CorvaneVoyeur does not have a controller name.  Are you sure that "
                                          "this is not a problem?"
                                        : "CorvaneVoyeur \"" + tool + "\" Connecting to Equipment:");
  embedding::debugPrint(6, "Port " + std::to_string(s.activePort) + " Device ID " + std::to_string(s.deviceId) +
                               " Host " + s.equipmentHostName.value_or("(null)"));
  createActiveLink(s);
}

void EquipmentLinkController::createActiveLink(const LinkSettings& s) {
  if (const auto named = embedding::EngineProperties::global().get("corvane.activewrapperclass")) {
    LOG4CXX_ERROR(voyeurLog(), "Link class \"" << *named << "\" cannot be created; no active link");
    return;
  }
  if (s.activePort < kFirstTcpPort) {
    createSerialLink(s);
    return;
  }
  const std::string host = s.equipmentHostName.value_or("");
  embedding::debugPrint(6, "at ip address " + host);
  auto link = std::make_shared<secs::hsms::HsmsActiveFront>(host, static_cast<std::uint16_t>(s.activePort),
                                                            static_cast<std::uint16_t>(s.deviceId));
  // A new link keeps the transport's reply time-out until the settings next change.
  prepareLink(link, s.activeTimers(linkTimerUnit()).with(&secs::hsms::HsmsTimers::t3, link->timers().t3));
  if (s.gemCompliant && givesNewLinkRetryInterval()) {
    link->setRetryInterval(fromSeconds(s.activeConnectionRetryInterval));
  }
  giveLinkLogger(link, LinkSide::Active);
  {
    const std::lock_guard links(linksMutex_);
    activeLink_ = link;
    activeHost_ = host;
    activeLinkPort_ = s.activePort;
  }
  link->connect();
}

void EquipmentLinkController::createSerialLink(const LinkSettings& s) {
  Link link;
  try {
    link = makeSerialLink(s, LinkRole::Active, s.activePort);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(voyeurLog(), "Serial link on port " << s.activePort << " not created: " << error.what());
    return;
  }
  prepareLink(link, {});
  giveLinkLogger(link, LinkSide::Active);
  {
    const std::lock_guard links(linksMutex_);
    activeLink_ = link;
    activeHost_ = s.equipmentHostName.value_or("");
    activeLinkPort_ = s.activePort;
  }
  link->connect();
}

void EquipmentLinkController::disconnect() {
  disconnectActive();
  disconnectPassive();
}

void EquipmentLinkController::disconnectActive() {
  const std::lock_guard lock(connectMutex_);
  destroyLink(exchangeActive(nullptr), "active");
}

CorvaneController::Link EquipmentLinkController::exchangeActive(Link link) {
  const std::lock_guard lock(linksMutex_);
  std::swap(activeLink_, link);
  return link;
}

milliseconds EquipmentLinkController::replyTimeout(int port) const {
  return port == ACTIVE_PORT ? fromSeconds(getActiveT3()) : CorvaneController::replyTimeout(port);
}

std::string EquipmentLinkController::toString() const {
  const auto s = linkSettings();
  const auto active = activeLink();
  std::string text = "CorvaneVoyeur: \"" + getControllerName() + "\" Port " + std::to_string(s.activePort) +
                     " Device ID " + std::to_string(s.deviceId) + " Host " +
                     s.equipmentHostName.value_or("(null)");
  if (!active) {
    text += " Not Connected.\n";
  } else if (dynamic_cast<const secs::hsms::HsmsActiveFront*>(active.get())) {
    text += " HSMS Active\n";
  } else if (dynamic_cast<const secs::secs1::Secs1Front*>(active.get())) {
    text += " Using a SECSI\n";
  } else {
    text += " HSMS Passive\n";
  }
  if (passiveLink()) {
    text += "\nDetails of PassThrough Link (link from host system) {\n" + CorvaneController::toString() + "}\n";
  }
  return text;
}

// ---- settings ----

std::optional<std::string> EquipmentLinkController::getEquipmentHostName() const { return linkSettings().equipmentHostName; }
int32_t EquipmentLinkController::getActivePort() const { return linkSettings().activePort; }
double EquipmentLinkController::getActiveT1() const { return linkSettings().active.t1; }
double EquipmentLinkController::getActiveT2() const { return linkSettings().active.t2; }
double EquipmentLinkController::getActiveT3() const { return linkSettings().active.t3; }
double EquipmentLinkController::getActiveT4() const { return linkSettings().active.t4; }
int32_t EquipmentLinkController::getActiveT5() const { return linkSettings().active.t5; }
int32_t EquipmentLinkController::getActiveT6() const { return linkSettings().active.t6; }
int32_t EquipmentLinkController::getActiveT7() const { return linkSettings().active.t7; }
int32_t EquipmentLinkController::getActiveT8() const { return linkSettings().active.t8; }
std::string EquipmentLinkController::getActiveToolTarget() const { return linkSettings().activeToolTarget; }

void EquipmentLinkController::setEquipmentHostName(std::optional<std::string> host) {
  changeSettings([&](LinkSettings& s) { s.equipmentHostName = std::move(host); });
  connect(false);
}

void EquipmentLinkController::setActivePort(int32_t port) {
  changeSettings([&](LinkSettings& s) { s.activePort = port; });
  connect(false);
}

void EquipmentLinkController::setPort(int32_t port) {
  if (port < 0) {
    changeSettings([&](LinkSettings& s) { s.port = port; });
    disconnectPassive();
    return;
  }
  enableAutoconnect();
  changeSettings([&](LinkSettings& s) { s.port = port; });
  connect(false);
  connect(true);
}

void EquipmentLinkController::setActiveT1(double v) { setTimeout(&LinkTimeouts::t1, v, false, true); }
void EquipmentLinkController::setActiveT2(double v) { setTimeout(&LinkTimeouts::t2, v, false, true); }
void EquipmentLinkController::setActiveT3(double v) { setTimeout(&LinkTimeouts::t3, v, false, true); }
void EquipmentLinkController::setActiveT4(double v) { setTimeout(&LinkTimeouts::t4, v, false, true); }
void EquipmentLinkController::setActiveT5(int32_t v) { setTimeout(&LinkTimeouts::t5, v, false, true); }
void EquipmentLinkController::setActiveT6(int32_t v) { setTimeout(&LinkTimeouts::t6, v, false, true); }
void EquipmentLinkController::setActiveT7(int32_t v) { setTimeout(&LinkTimeouts::t7, v, false, true); }
void EquipmentLinkController::setActiveT8(int32_t v) { setTimeout(&LinkTimeouts::t8, v, false, true); }

void EquipmentLinkController::setActiveToolTarget(const std::string& name) {
  bool changed = false;
  changeSettings([&](LinkSettings& s) {
    changed = s.activeToolTarget != name;
    s.activeToolTarget = name;
  });
  if (changed) disconnectActive();
}

void EquipmentLinkController::setTimeouts() {
  CorvaneController::setTimeouts();
  const auto s = linkSettings();
  // A relayed reply is due within the longer of the two reply time-outs.
  const auto relayAge = std::max({fromSeconds(s.passive.t3), fromSeconds(s.active.t3), milliseconds(1000)});
  relay_.setMaxAge(relayAge);
  const auto link = activeLink();
  if (!link) return;
  s.applyTimeouts(*link, LinkRole::Active, linkTimerUnit());
  auto* active = dynamic_cast<secs::hsms::HsmsActiveFront*>(link.get());
  if (active && givesNewLinkRetryInterval()) active->setRetryInterval(fromSeconds(s.activeConnectionRetryInterval));
}

// ---- pass-through ----

bool EquipmentLinkController::isPassThroughMode() const {
  return passThrough_.load() || ControllerProperties::instance().passThrough;
}

void EquipmentLinkController::setPassThroughMode(bool on) {
  passThrough_.store(on);
  for (const auto& bean : getAllMessages()) bean->setPeepOnly(on);
}

int EquipmentLinkController::linkOf(const secs::SecsMsg& message) const {
  if (const int port = CorvaneController::linkOf(message)) return port;
  const auto session = message.getSession();
  const auto active = activeLink();
  if (session && active && active->getSessionManager(message.getDeviceId()) == session) return ACTIVE_PORT;
  return 0;
}

bool EquipmentLinkController::passThroughPreStep(const secs::SecsMsgPtr& message, int port, bool& answer) {
  return relay_.preStep(message, port, answer);
}

bool EquipmentLinkController::dispatchUnmatched(const secs::SecsMsgPtr& message, int port) {
  if (passiveLink() && activeLink()) {
    relay_.forward(message, port);
    return true;
  }
  // Left unhandled, a primary that wants a reply gets the transport's stream 9 answer instead of
  // a peer waiting out its reply timer.
  return message->isReply() || !message->getReplyBit();
}

}  // namespace corvane::runtime
