#include "engine/runtime/corvane_voyeur.h"

#include <iostream>

#include <log4cxx/logger.h>

#include "engine/embedding/debug_print.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/controller_properties.h"
#include "engine/runtime/detail/tool_helpers.h"
#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/hsms/hsms_settings.h"

namespace corvane::runtime {

using detail::fromSeconds;
using std::chrono::milliseconds;

namespace {

log4cxx::LoggerPtr voyeurLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("CorvaneVoyeur");
  return instance;
}

// Relays from every controller go out one at a time.
std::mutex& relayMutex() {
  static std::mutex mutex;
  return mutex;
}

// An active T5 to T8 never set (0) is the passive one: a link with a T6 or T8 of zero would time
// out every select and every body that arrives in two reads.
int32_t activeTimer(int32_t active, int32_t passive) { return active > 0 ? active : passive; }

}  // namespace

// Hands the bus's PORT_ERROR events to the voyeur, which it refers to weakly.
class CorvaneVoyeur::PortErrors final : public secs::SecsEventListener {
 public:
  explicit PortErrors(std::weak_ptr<CorvaneVoyeur> voyeur) : voyeur_(std::move(voyeur)) {}
  void secsEvent(const secs::SecsEvent& event) override {
    // The locked pointer keeps the voyeur alive until portError returns; once the voyeur is gone,
    // the event is dropped.
    if (const auto voyeur = voyeur_.lock()) voyeur->portError(event);
  }

 private:
  std::weak_ptr<CorvaneVoyeur> voyeur_;
};

CorvaneVoyeur::CorvaneVoyeur() = default;

// The reconnect loop captures `this`, so it has to end before the members it uses are destroyed.
CorvaneVoyeur::~CorvaneVoyeur() { reconnectThread_.stop(); }

void CorvaneVoyeur::start() {
  // Calling start on a running controller must not register a second listener. shared_from_this
  // also requires that the voyeur is already owned by a shared_ptr.
  if (!isRunning()) {
    portErrors_ = std::make_shared<PortErrors>(
        std::static_pointer_cast<CorvaneVoyeur>(shared_from_this()));
    secs::SecsEventHandler::defaultAddListenerForId(portErrors_, secs::SecsEvent::PORT_ERROR);
  }
  CorvaneController::start();
}

void CorvaneVoyeur::stop() {
  // The listener goes before the thread is stopped; in the other order a PORT_ERROR arriving in
  // between could start the reconnect thread again.
  if (portErrors_) {
    secs::SecsEventHandler::defaultRemoveListenerForId(portErrors_.get());
    portErrors_.reset();
  }
  reconnectThread_.stop();
  CorvaneController::stop();
}

void CorvaneVoyeur::portError(const secs::SecsEvent& event) {
  const auto active = getWrapper(ACTIVE_PORT);
  // Without a passive port above 0 there is no upstream host to keep in step, and errors of other
  // controllers' links arrive here too, so the source must be this controller's own active link.
  if (getPort() <= 0 || !active || event.source != active.get()) return;
  // The host is cut off even if a reconnect is already running, so that it doesn't stay connected
  // while the equipment can't be reached.
  if (const auto passive = getWrapper(PASSIVE_PORT)) passive->disconnect();
  if (reconnectThread_.running()) return;
  reconnectThread_.start("Reconnect Thread", [this](std::stop_token token) { reconnectLoop(token); });
}

// Repeats until the equipment's session is valid, then opens the host's link once and ends. A
// failure on the equipment side leads to another round; a failure on the host side is logged and
// not repeated here.
void CorvaneVoyeur::reconnectLoop(std::stop_token token) {
  while (!token.stop_requested()) {
    try {
      // connect leaves an existing link alone when its host, port and device ID are unchanged, so
      // the link is also told to initialize its connection.
      connect(true);
      if (const auto active = getWrapper(ACTIVE_PORT)) active->initializeConnection();
    } catch (const std::exception& error) {
      LOG4CXX_INFO(voyeurLog(), "Equipment not reached again yet: " << error.what());
    }
    const auto active = getWrapper(ACTIVE_PORT);
    const auto session = active ? active->getSessionManager() : nullptr;
    if (session && session->isValid()) {
      try {
        if (const auto passive = getWrapper(PASSIVE_PORT)) {
          // The passive link was disconnected by portError but normally still exists; only when
          // there is none does connect have to create it.
          passive->initializeConnection();
        } else {
          connect(true);
        }
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(voyeurLog(), "The host's link was not opened again: " << error.what());
      }
      return;
    }
    // An active T6 of 0 or less falls back to the passive one: with an active T6 of 0 and a
    // passive T6 of 8, an HSMS active link is tried again after 8 seconds. Without such a link the
    // pause is 5 seconds. A stop request ends the loop during the pause.
    const int32_t t6 = getActiveT6() > 0 ? getActiveT6() : getT6();
    const auto pause = dynamic_cast<const secs::hsms::HsmsActiveFront*>(active.get())
                           ? std::chrono::seconds(t6)
                           : std::chrono::seconds(5);
    if (!secs::StoppableThread::sleepFor(token, pause)) return;
  }
}

CorvaneController::Link CorvaneVoyeur::getWrapper(int which) const {
  if (which != ACTIVE_PORT) return CorvaneController::getWrapper(which);
  // The caller gets its own copy, so it can go on using the link without the lock while another
  // thread replaces activeLink_.
  const std::lock_guard lock(linksMutex_);
  return activeLink_;
}

CorvaneVoyeur::ActiveSettings CorvaneVoyeur::activeSettings() const {
  const std::lock_guard lock(settingsMutex_);
  return active_;
}

void CorvaneVoyeur::connect(bool sendingMessage) {
  bool dropped = false;
  {
    const std::lock_guard lock(connectMutex_);
    connectLocked(sendingMessage, dropped);
  }
  // Told without the connect lock: the listener may wake a start-up that is itself connecting.
  if (dropped) activeLinkDropped();
}

// The passive side is connected by the base class first. After that the active side is settled by
// early returns: borrowed link, unchanged link, new device ID only, or close and perhaps open
// again.
void CorvaneVoyeur::connectLocked(bool sendingMessage, bool& droppedLink) {
  CorvaneController::connect(sendingMessage);
  const PassiveSettings p = passiveSettings();
  const ActiveSettings a = activeSettings();
  if (!a.activeToolTarget.empty()) {
    // With a tool target the link is borrowed from the named controller, and the own host and port
    // play no part. If that controller is unknown or has no active link yet, nothing is stored and
    // a later connect looks again.
    if (getWrapper(ACTIVE_PORT)) return;
    const auto other = findController(a.activeToolTarget);
    if (const auto shared = other ? other->getWrapper(ACTIVE_PORT) : nullptr) {
      {
        const std::lock_guard links(linksMutex_);
        activeLink_ = shared;
      }
      attachHandler(shared);
    }
    return;
  }
  // Link, host and port are copied under one lock so that the three belong together in the
  // comparison below.
  Link current;
  std::string currentHost;
  int32_t currentPort = 0;
  {
    const std::lock_guard links(linksMutex_);
    current = activeLink_;
    currentHost = activeHost_;
    currentPort = activeLinkPort_;
  }
  const std::string host = a.equipmentHostName.value_or("");
  const bool hostChanged = !current || currentHost != host;
  // The link carries the device ID in 16 unsigned bits, so the setting -1 becomes 65535 here and
  // is compared in that form.
  const auto deviceId = static_cast<std::uint16_t>(p.deviceId);
  if (current && !hostChanged && currentPort == a.activePort) {
    if (current->getDeviceId() == deviceId) return;
    // Only the device id changed: the link and its session stay, under the new id.
    if (const auto session = current->getSessionManager()) session->setDeviceId(deviceId);
    current->setDeviceId(deviceId);
    if (const auto passive = getWrapper(PASSIVE_PORT)) passive->setDeviceId(deviceId);
    return;
  }
  // A changed host or port always closes the old link, even if the checks below then open no new
  // one. Setting the active port to -1, for instance, closes the link and returns further down.
  if (current) {
    embedding::debugPrint(11, "Disconnecting host link on port  " + std::to_string(currentPort));
    Link dropped;
    {
      const std::lock_guard links(linksMutex_);
      // Taking the link out first means getWrapper no longer hands it out while it is being
      // closed, and destroyLink runs without linksMutex_.
      dropped = std::move(activeLink_);
    }
    destroyLink(dropped, "active");
    droppedLink = true;
  }
  // Outside pass-through mode the controller must not connect to the port on which it listens
  // itself.
  if (a.activePort == p.port && host == "localhost" && !isPassThroughMode()) {
    std::cerr << "Active port points to our passive port on localhost.  You cannot make this connection. "
              << std::endl;
    return;
  }
  // A new link needs either autoconnect or a message to send; -1 as port means that no active link
  // is wanted.
  if (!(p.autoconnect || sendingMessage) || a.activePort == -1) return;
  // A device ID of -1 is accepted only if the HSMS settings declare all IDs valid.
  if (p.deviceId == -1 && !secs::hsms::HsmsSettings::instance().allIDsValid()) return;
  const std::string tool = getControllerName();
  embedding::debugPrint(6, tool.empty() ? "CorvaneVoyeur does not have a controller name.  Are you sure that "
                                          "this is not a problem?"
                                        : "CorvaneVoyeur \"" + tool + "\" Connecting to Equipment:");
  embedding::debugPrint(6, "Port " + std::to_string(a.activePort) + " Device ID " + std::to_string(p.deviceId) +
                               " Host " + a.equipmentHostName.value_or("(null)"));
  createActiveLink(p, a);
}

void CorvaneVoyeur::createActiveLink(const PassiveSettings& p, const ActiveSettings& a) {
  if (const auto named = embedding::EngineProperties::global().get("corvane.activewrapperclass")) {
    LOG4CXX_ERROR(voyeurLog(), "Link class \"" << *named << "\" cannot be created; no active link");
    return;
  }
  if (a.activePort < 128) {
    LOG4CXX_ERROR(voyeurLog(), "No serial link can be opened on port " << a.activePort
                                   << ": this build has no SECS-I transport");
    return;
  }
  const std::string host = a.equipmentHostName.value_or("");
  embedding::debugPrint(6, "at ip address " + host);
  auto link = std::make_shared<secs::hsms::HsmsActiveFront>(host, static_cast<std::uint16_t>(a.activePort),
                                                            static_cast<std::uint16_t>(p.deviceId));
  link->setT5(linkTimer(activeTimer(a.t5, p.t5)));
  link->setT6(linkTimer(activeTimer(a.t6, p.t6)));
  link->setT7(linkTimer(activeTimer(a.t7, p.t7)));
  link->setT8(linkTimer(activeTimer(a.t8, p.t8)));
  link->setLinkTestInterval(fromSeconds(p.linkTestInterval));
  if (p.gemCompliant && givesNewLinkRetryInterval()) {
    link->setRetryInterval(fromSeconds(p.activeConnectionRetryInterval));
  }
  attachHandler(link);
  giveLinkLogger(link, LinkSide::Active);
  link->setDefault(true);
  {
    const std::lock_guard links(linksMutex_);
    activeLink_ = link;
    activeHost_ = host;
    activeLinkPort_ = a.activePort;
  }
  link->connect();
}

void CorvaneVoyeur::disconnect() {
  disconnectActive();
  disconnectPassive();
}

void CorvaneVoyeur::disconnectActive() {
  // The connect lock keeps this from interleaving with a connect on another thread. Unlike a
  // replacement in connectLocked, it doesn't call activeLinkDropped.
  const std::lock_guard lock(connectMutex_);
  Link dropped;
  {
    const std::lock_guard links(linksMutex_);
    dropped = std::move(activeLink_);
  }
  destroyLink(dropped, "active");
}

milliseconds CorvaneVoyeur::replyTimeout(int port) const {
  // Seconds become truncated milliseconds, so an active T3 of 45.5 gives 45500.
  return port == ACTIVE_PORT ? fromSeconds(getActiveT3()) : CorvaneController::replyTimeout(port);
}

std::string CorvaneVoyeur::toString() const {
  const auto a = activeSettings();
  const auto active = getWrapper(ACTIVE_PORT);
  std::string text = "CorvaneVoyeur: \"" + getControllerName() + "\" Port " + std::to_string(a.activePort) +
                     " Device ID " + std::to_string(getDeviceId()) + " Host " +
                     a.equipmentHostName.value_or("(null)");
  // The wording depends on the link's class, not on whether its session is up: an HsmsActiveFront
  // still trying to connect is also shown as active.
  if (!active) {
    text += " Not Connected.\n";
  } else if (dynamic_cast<const secs::hsms::HsmsActiveFront*>(active.get())) {
    text += " HSMS Active\n";
  } else {
    text += " HSMS Passive\n";
  }
  if (getWrapper(PASSIVE_PORT)) {
    text += "\nDetails of PassThrough Link (link from host system) {\n" + CorvaneController::toString() + "}\n";
  }
  return text;
}

// ---- settings ----

std::optional<std::string> CorvaneVoyeur::getEquipmentHostName() const { return activeSettings().equipmentHostName; }
// Each getter copies the settings separately, so values that must fit together should come from
// one activeSettings() call.
int32_t CorvaneVoyeur::getActivePort() const { return activeSettings().activePort; }
double CorvaneVoyeur::getActiveT1() const { return activeSettings().t1; }
double CorvaneVoyeur::getActiveT2() const { return activeSettings().t2; }
double CorvaneVoyeur::getActiveT3() const { return activeSettings().t3; }
double CorvaneVoyeur::getActiveT4() const { return activeSettings().t4; }
int32_t CorvaneVoyeur::getActiveT5() const { return activeSettings().t5; }
int32_t CorvaneVoyeur::getActiveT6() const { return activeSettings().t6; }
int32_t CorvaneVoyeur::getActiveT7() const { return activeSettings().t7; }
int32_t CorvaneVoyeur::getActiveT8() const { return activeSettings().t8; }
std::string CorvaneVoyeur::getActiveToolTarget() const { return activeSettings().activeToolTarget; }

void CorvaneVoyeur::setEquipmentHostName(std::optional<std::string> host) {
  {
    // The lock ends before connect, which reads the settings under the same mutex. With
    // connect(false) a link to the old host is closed in any case, but a new one is opened only if
    // autoconnect is on.
    const std::lock_guard lock(settingsMutex_);
    active_.equipmentHostName = std::move(host);
  }
  connect(false);
}

void CorvaneVoyeur::setActivePort(int32_t port) {
  {
    const std::lock_guard lock(settingsMutex_);
    active_.activePort = port;
  }
  connect(false);
}

void CorvaneVoyeur::setPort(int32_t port) {
  if (port < 0) {
    // The negative port is stored before the link is dropped, so a connect running afterwards
    // already sees it.
    changeSettings([&](PassiveSettings& s) { s.port = port; });
    disconnectPassive();
    return;
  }
  // Autoconnect is set first, so that connect(false) may also open the active link.
  enableAutoconnect();
  changeSettings([&](PassiveSettings& s) { s.port = port; });
  connect(false);
  connect(true);
}

// Defines two setters per time-out: one writes the passive and the active value, the other only
// the active one. After setT3(45) and setActiveT3(60) the passive T3 is 45 and the active T3 is
// 60. To give both links different values, call the common setter first, as it overwrites the
// active value.
#define CORVANE_BOTH_TIMEOUTS(Name, field, Type)                        \
  void CorvaneVoyeur::set##Name(Type v) {                               \
    changeSettings([&](PassiveSettings& s) { s.field = v; });           \
    changeActive([&](ActiveSettings& s) { s.field = v; });              \
  }                                                                     \
  void CorvaneVoyeur::setActive##Name(Type v) {                         \
    changeActive([&](ActiveSettings& s) { s.field = v; });              \
  }
CORVANE_BOTH_TIMEOUTS(T1, t1, double)
CORVANE_BOTH_TIMEOUTS(T2, t2, double)
CORVANE_BOTH_TIMEOUTS(T3, t3, double)
CORVANE_BOTH_TIMEOUTS(T4, t4, double)
CORVANE_BOTH_TIMEOUTS(T5, t5, int32_t)
CORVANE_BOTH_TIMEOUTS(T6, t6, int32_t)
CORVANE_BOTH_TIMEOUTS(T7, t7, int32_t)
CORVANE_BOTH_TIMEOUTS(T8, t8, int32_t)
#undef CORVANE_BOTH_TIMEOUTS

void CorvaneVoyeur::setActiveToolTarget(const std::string& name) {
  // Only a real change drops the link; it was borrowed or built for the old target, and
  // connectLocked would keep it otherwise. The next connect follows the new target.
  bool changed = false;
  {
    const std::lock_guard lock(settingsMutex_);
    changed = active_.activeToolTarget != name;
    active_.activeToolTarget = name;
  }
  if (changed) disconnectActive();
}

void CorvaneVoyeur::setTimeouts() {
  CorvaneController::setTimeouts();
  const auto p = passiveSettings();
  const auto a = activeSettings();
  // A relayed reply is due within the longer of the two reply time-outs.
  const auto relayAge = std::max({fromSeconds(p.t3), fromSeconds(a.t3), milliseconds(1000)});
  sentToActive_.setMaxAge(relayAge);
  sentToPassive_.setMaxAge(relayAge);
  const auto link = getWrapper(ACTIVE_PORT);
  if (!link) return;
  link->setT3(fromSeconds(a.t3));
  link->setT5(linkTimer(activeTimer(a.t5, p.t5)));
  link->setT6(linkTimer(activeTimer(a.t6, p.t6)));
  link->setT7(linkTimer(activeTimer(a.t7, p.t7)));
  link->setT8(linkTimer(activeTimer(a.t8, p.t8)));
  link->setLinkTestInterval(fromSeconds(p.linkTestInterval));
  auto* active = dynamic_cast<secs::hsms::HsmsActiveFront*>(link.get());
  if (active && givesNewLinkRetryInterval()) active->setRetryInterval(fromSeconds(p.activeConnectionRetryInterval));
}

// ---- pass-through ----

bool CorvaneVoyeur::isPassThroughMode() const {
  // Either source is enough: with the engine property set, setPassThroughMode(false) doesn't end
  // the mode.
  return passThrough_.load() || ControllerProperties::instance().passThrough;
}

void CorvaneVoyeur::setPassThroughMode(bool on) {
  passThrough_.store(on);
  for (const auto& bean : getAllMessages()) bean->setPeepOnly(on);
}

int CorvaneVoyeur::linkOf(const secs::SecsMsg& message) const {
  // The base class's answer wins if it isn't 0. Otherwise the message belongs to the active link
  // if it came in on the session that link holds for its device ID; 0 means neither.
  if (const int port = CorvaneController::linkOf(message)) return port;
  const auto session = message.getSession();
  const auto active = getWrapper(ACTIVE_PORT);
  if (session && active && active->getSessionManager(message.getDeviceId()) == session) return ACTIVE_PORT;
  return 0;
}

std::shared_ptr<secs::hsms::HsmsSession> CorvaneVoyeur::sessionOf(int port) const {
  const auto link = getWrapper(port);
  auto session = link ? link->getSessionManager() : nullptr;
  // A session that exists but isn't valid counts as none, so callers need only test for null.
  return session && session->isValid() ? session : nullptr;
}

void CorvaneVoyeur::relay(const secs::SecsMsgPtr& message, int toPort) {
  const std::lock_guard lock(relayMutex());
  // Callers have checked the session, but it may have closed while this thread waited for the
  // lock; the message is then dropped.
  const auto session = sessionOf(toPort);
  if (!session) return;
  // A controller without a device ID takes that of the first message it relays.
  if (getDeviceId() == -1) changeSettings([&](PassiveSettings& s) { s.deviceId = message->getDeviceId(); });
  try {
    message->setSession(session);
    // Written without a transaction: the reply comes back as a message of its own and is
    // relayed in turn, so no reply time-out applies here.
    session->writeDataMessage(message, nullptr);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(voyeurLog(), sf(*message) << " not passed through: " << error.what());
  }
}

// Settles replies for controllers with a tool target before the usual handling. True means the
// message is done with and `answer` holds the result; false leaves it to the caller, with `answer`
// untouched. Both sessions must be valid.
bool CorvaneVoyeur::passThroughPreStep(const secs::SecsMsgPtr& message, int port, bool& answer) {
  if (!sessionOf(PASSIVE_PORT) || !sessionOf(ACTIVE_PORT)) return false;
  const auto systemBytes = message->getSystemBytes();
  if (port == ACTIVE_PORT && !getActiveToolTarget().empty()) {
    answer = false;
    // Only a reply to a primary relayed from the host is passed on. Taking the entry out of the
    // book lets the reply through once: a second one with the same system bytes finds nothing and
    // gets false.
    if (message->isReply() && sentToActive_.take(systemBytes)) {
      relay(message, PASSIVE_PORT);
      answer = true;
    }
    return true;
  }
  if (port == PASSIVE_PORT && !getPassiveToolTarget().empty()) {
    // Here the relayed reply still returns false, unlike on the active side.
    if (message->isReply() && sentToPassive_.take(systemBytes)) {
      LOG4CXX_INFO(voyeurLog(), sf(*message) << " Passed Through - Complete.");
      relay(message, ACTIVE_PORT);
      return false;
    }
    answer = false;
    return true;
  }
  return false;
}

bool CorvaneVoyeur::dispatchUnmatched(const secs::SecsMsgPtr& message, int port) {
  if (getWrapper(PASSIVE_PORT) && getWrapper(ACTIVE_PORT)) {
    forward(message, port);
    return true;
  }
  // Left unhandled, a primary that wants a reply gets the transport's stream 9 answer instead of
  // a peer waiting out its reply timer.
  return message->isReply() || !message->getReplyBit();
}

// Primaries always pass, replies only if their primary was relayed the other way. For example, a
// host primary with system bytes 7 that wants a reply is entered in sentToActive_; the equipment's
// reply with system bytes 7 is found there, removed and sent to the host.
void CorvaneVoyeur::forward(const secs::SecsMsgPtr& message, int port) {
  const std::string name = sf(*message);
  const auto systemBytes = message->getSystemBytes();
  const bool primary = !message->isReply();
  if (port == PASSIVE_PORT) {
    if (!sessionOf(ACTIVE_PORT)) return;
    if (primary || sentToPassive_.contains(systemBytes)) {
      sentToPassive_.take(systemBytes);
      // Entered before relay sends it, because the reply can arrive on another thread before relay
      // returns and would then be ignored. A primary without the reply bit gets no entry, as
      // nothing will come back to remove it.
      if (primary && message->getReplyBit()) sentToActive_.add(message);
      LOG4CXX_INFO(voyeurLog(), name << " Pass Through to Active Session - Complete.");
      relay(message, ACTIVE_PORT);
    } else {
      LOG4CXX_INFO(voyeurLog(), name << " with no waiting primary. Ignored. - Complete.");
    }
    return;
  }
  if (!sessionOf(PASSIVE_PORT)) return;
  if (primary || sentToActive_.contains(systemBytes)) {
    sentToActive_.take(systemBytes);
    // As in the other direction, the entry must exist before the equipment's primary goes out to
    // the host.
    if (primary && message->getReplyBit()) sentToPassive_.add(message);
    LOG4CXX_INFO(voyeurLog(), name << " Pass Through to Passive Session - Complete.");
    relay(message, PASSIVE_PORT);
  } else if (message->getPrimaryMessage()) {
    // The reply belongs to a primary the engine itself sent, so the host has no open request for
    // it.
    LOG4CXX_INFO(voyeurLog(), name << " Originated here, not passed to Passive Session - Complete.");
  } else {
    LOG4CXX_INFO(voyeurLog(), name << " with no waiting primary. Ignored. - Complete.");
  }
}

}  // namespace corvane::runtime
