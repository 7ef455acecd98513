/*
 * Runs a tool's message beans, its connection settings and its passive link. Setters store into
 * one LinkSettings value and, where the link depends on it, call connect, which compares a copy of
 * the settings with the present link and keeps, replaces or creates it. Messages from a link reach
 * processMessage through Handler. The bean lists come from a project object made from the class
 * package, and the life-cycle methods walk them together with the reply beans. connectMutex_ is
 * taken before linksMutex_ and settingsMutex_, which are held for short copies and swaps, not
 * across calls into beans or links.
 */
#include "engine/runtime/corvane_controller.h"

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/debug_print.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/bean_instances.h"
#include "engine/runtime/controller_registry.h"
#include "engine/runtime/detail/tool_helpers.h"
#include "engine/runtime/equipment_role.h"
#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs1/secs1_front.h"

namespace corvane::runtime {

using detail::fromSeconds;
using std::chrono::milliseconds;
using secs::hsms::HsmsTimers;

namespace {

log4cxx::LoggerPtr controllerLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kControllerInfo));
  return instance;
}

// Keeps what follows the last dot: "a.b.S1F1" has it at index 3 and gives "S1F1", while a name
// without a dot comes back whole. initBean and stop both use this, so a bean leaves the container
// under the key it was added with.
std::string shortName(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Routes the values of a bean's "responseStatus" to a notifier.
class StatusAdapter final : public dataflow::ConnectionTarget {
 public:
  StatusAdapter(std::shared_ptr<MessageNotifier> notifier, std::weak_ptr<ORVOMessageBean> bean)
      : notifier_(std::move(notifier)), bean_(std::move(bean)) {}
  std::string getTargetName() const override { return "MessageNotifier"; }
  // Location 0 stands for the one input port. An unknown port name has no location, and
  // valueChanged does not look at the number.
  std::optional<int32_t> getStaticLocationFor(std::string_view inPortName) const override {
    if (inPortName == "valueInput") return 0;
    return std::nullopt;
  }
  void valueChanged(int32_t, const dataflow::ValueChangedEvent& event) override {
    // An event without a value is dropped. The bean passed on is null when it has gone by then, so
    // a notifier must be ready for that.
    if (const auto& value = event.getValueObject()) {
      notifier_->messageReceived(value->getIntValue(), bean_.lock());
    }
  }

 private:
  std::shared_ptr<MessageNotifier> notifier_;
  // Weak because the adapter is handed to this same bean as a listener; an owning pointer could
  // make the two keep each other alive.
  std::weak_ptr<ORVOMessageBean> bean_;
};

// Guards the delegation to the project class: a project class that keeps the base lists must
// not delegate again.
thread_local bool askingProject = false;

}  // namespace

// The controller as a handler of its links; weak, for the links live in the controller.
class CorvaneController::Handler final : public secs::MessageHandler {
 public:
  explicit Handler(std::weak_ptr<CorvaneController> controller) {
    // The locked pointer lives for the whole call, so the controller cannot be destroyed in the
    // middle of a dispatch. Once the controller is gone, the message counts as not handled.
    table_.onAnyMessage([controller = std::move(controller)](const secs::SecsMsgPtr& message) {
      const auto owner = controller.lock();
      return owner && owner->processMessage(message);
    });
  }
  const secs::MessageHandlerTable& operations() const override { return table_; }
  std::string name() const override { return "CorvaneController"; }

 private:
  secs::MessageHandlerTable table_;
};

// The controller as a simulation listener; weak, for the manager outlives every controller.
class CorvaneController::SimulationFollower final : public dataflow::SimulationListener {
 public:
  explicit SimulationFollower(std::weak_ptr<CorvaneController> controller)
      : controller_(std::move(controller)) {}
  void simulationStateChanged(const dataflow::SimulationEvent& event) override {
    if (const auto owner = controller_.lock()) owner->simulationStateChanged(event);
  }

 private:
  std::weak_ptr<CorvaneController> controller_;
};

CorvaneController::CorvaneController() = default;
CorvaneController::~CorvaneController() = default;

void CorvaneController::logClassNotFound(const std::string& text) {
  LOG4CXX_ERROR(controllerLog(), "Cannot create " << text);
}

// ---- registry ----

std::shared_ptr<CorvaneController> CorvaneController::findController(const std::string& name) {
  return ControllerRegistry::instance().find(name);
}

std::shared_ptr<CorvaneController> CorvaneController::getSingleController() {
  return ControllerRegistry::instance().first();
}

bool CorvaneController::registerController() {
  const std::lock_guard lock(registerMutex_);
  // An empty name or one that already has an entry ends here, with neither autoconnect nor the
  // link touched. shared_from_this needs a controller that is already owned by a shared_ptr, so
  // this cannot be called from a constructor.
  if (!ControllerRegistry::instance().addIfAbsent(getControllerName(), shared_from_this())) return false;
  enableAutoconnect();
  connect(false);
  return true;
}

void CorvaneController::setControllerName(const std::string& name) {
  std::string old;
  {
    // Released before the registry calls below: settingsMutex_ is not recursive, and
    // recipeComponents takes it again.
    const std::lock_guard lock(settingsMutex_);
    if (name == controllerName_) return;
    old = controllerName_;
    controllerName_ = name;
  }
  // Another controller may hold the old name, so the entry goes only if it is this one. An unnamed
  // controller finds nothing, since the registry takes no empty names.
  if (findController(old).get() == this) ControllerRegistry::instance().remove(old);
  // The new entry goes to the back. With A and B registered, renaming A to C leaves B, C, and
  // getSingleController then answers B. If the new name is already registered, its entry is
  // replaced in place.
  ControllerRegistry::instance().add(name, shared_from_this());
  if (!recipes::RecipeComponents::enabled()) return;
  auto recipes = recipeComponents();
  // Recipe components are installed at the first naming and from then on only renamed, so a later
  // name does not create a second set.
  if (recipes) return recipes->rename(name);
  // The first bean's container: the root while the project is still being built.
  const auto beans = getAllMessages();
  recipes = recipes::RecipeComponents::install(name, beans.empty() ? dataflow::DataSourceContainer::getRootContainer()
                                                                   : beans.front()->getPublishedAccessorContainer());
  const std::lock_guard lock(settingsMutex_);
  recipes_ = std::move(recipes);
}

std::shared_ptr<recipes::RecipeComponents> CorvaneController::recipeComponents() const {
  const std::lock_guard lock(settingsMutex_);
  return recipes_;
}

std::string CorvaneController::getControllerName() const {
  const std::lock_guard lock(settingsMutex_);
  return controllerName_;
}

void CorvaneController::setClassPackage(const std::string& package) {
  {
    const std::lock_guard lock(settingsMutex_);
    classPackage_ = package;
    // The project object was made from the old package, as was the bean table built from its
    // lists. Dropping both makes the next use build them from the new package. The two locks are
    // taken one after the other, never nested.
    equipmentSpecificController_.reset();
  }
  const std::lock_guard lock(beanTableMutex_);
  beanTable_.reset();
}

std::string CorvaneController::getClassPackage() const {
  const std::lock_guard lock(settingsMutex_);
  return classPackage_;
}

// ---- beans ----

CorvaneController::BeanList CorvaneController::projectList(bool autoResponse) {
  // A project object that inherits the list methods comes back here on the same thread and gets an
  // empty list. The flag is per thread, so other threads asking at the same moment are not
  // affected.
  if (askingProject) return {};
  std::shared_ptr<CorvaneController> project;
  {
    const std::lock_guard lock(settingsMutex_);
    project = equipmentSpecificController_;
  }
  if (!project) {
    // Made without the lock, because newInstance reads the class package under settingsMutex_ and
    // runs the project's constructor. A failure is not remembered, so the next call tries again.
    project = newInstance<CorvaneController>("EquipmentController");
    if (!project) return {};
    const std::lock_guard lock(settingsMutex_);
    // Two threads may each have made a project object. The first one stored wins and both go on
    // with it, so all callers see the same beans.
    if (!equipmentSpecificController_) equipmentSpecificController_ = project;
    project = equipmentSpecificController_;
  }
  askingProject = true;
  // Clears the flag even when the project's list method throws; otherwise this thread would get
  // empty lists from then on.
  struct Reset {
    ~Reset() { askingProject = false; }
  } reset;
  return autoResponse ? project->getAutoResponseMessages() : project->getAllMessages();
}

CorvaneController::BeanList CorvaneController::getAllMessages() { return projectList(false); }
CorvaneController::BeanList CorvaneController::getAutoResponseMessages() { return projectList(true); }

MessageBeanPtr CorvaneController::getMessageBean(const std::string& name) {
  for (const auto& bean : getAllMessages()) {
    if (bean->getName() == name) return bean;
  }
  throw dataflow::BadParameterException("Message named \"" + name + "\" does not exist");
}

MessageBeanPtr CorvaneController::newBeanInstance(const std::string& className) {
  return newInstance<ORVOMessageBean>(className);
}

bool CorvaneController::registerForReceiveNotification(const std::string& messageName,
                                                       const std::shared_ptr<MessageNotifier>& notifier) {
  // An unknown message name arrives as the exception of getMessageBean and ends as a logged false,
  // like a failing start. The notifier must not be null, since StatusAdapter calls it unchecked.
  try {
    const auto bean = getMessageBean(messageName);
    if (!bean->isRunning()) bean->start();
    bean->addValueChangedListener(std::make_shared<StatusAdapter>(notifier, bean));
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(controllerLog(), error.what());
    return false;
  }
}

void CorvaneController::addDependentEInterface(const std::shared_ptr<dataflow::LifeCycle>& dependent) {
  const std::lock_guard lock(settingsMutex_);
  dependents_.push_back(dependent);
}

// ---- links ----

CorvaneController::Link CorvaneController::passiveLink() const {
  const std::lock_guard lock(linksMutex_);
  return passive_;
}

CorvaneController::Link CorvaneController::linkOn(int port) const {
  if (port == PASSIVE_PORT) return passiveLink();
  if (port == ACTIVE_PORT) return activeLink();
  return nullptr;
}

// Swaps link and port under one lock, so connect never reads a link together with the port of
// another. The old link is returned instead of destroyed here, which keeps link code from running
// under linksMutex_.
CorvaneController::Link CorvaneController::exchangePassive(Link link, int port) {
  const std::lock_guard lock(linksMutex_);
  passivePort_ = port;
  std::swap(passive_, link);
  return link;
}

void CorvaneController::attachHandler(const Link& link) {
  std::shared_ptr<Handler> handler;
  {
    const std::lock_guard lock(linksMutex_);
    // One handler serves every link of this controller. It is made on first use because
    // weak_from_this is still empty while the constructor runs.
    if (!handler_) handler_ = std::make_shared<Handler>(weak_from_this());
    handler = handler_;
  }
  link->addMessageHandler(handler);
}

void CorvaneController::prepareLink(const Link& link, const HsmsTimers& timers) {
  if (auto* hsms = dynamic_cast<secs::hsms::HsmsFront*>(link.get())) hsms->setTimers(timers);
  attachHandler(link);
  link->setDefault(true);
}

void CorvaneController::destroyLink(const Link& link, const char* what) {
  if (!link) return;
  // A failing destroy is logged and goes no further, so the caller can still set up the next link
  // or finish its shutdown.
  try {
    link->destroy();
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(controllerLog(), "Destroying the " << what << " link failed: " << error.what());
  }
}

bool CorvaneController::connectHeld() {
  // The count belongs to the controller, not to a thread, so a setter called from another thread
  // during a grouped change is held as well.
  if (settingsChanging_.load() == 0) return false;
  connectNoted_.store(true);
  return true;
}

void CorvaneController::changeSettingsTogether(const std::function<void()>& apply) {
  ++settingsChanging_;
  try {
    apply();
  } catch (...) {
    // The count must come down on failure too, or every later connect would only be noted and
    // never made.
    --settingsChanging_;
    throw;
  }
  // Only the outermost group connects: nested calls bring the count from 2 to 1 and do nothing,
  // then from 1 to 0. If apply calls setPort and setDeviceId, both connects are noted, and
  // exchange turns them into a single one here.
  if (--settingsChanging_ == 0 && connectNoted_.exchange(false)) connect(false);
}

void CorvaneController::connect(bool /*sendingMessage*/) {
  if (connectHeld()) return;
  const std::lock_guard lock(connectMutex_);
  // One copy for the whole decision, so the port, device and target compared below belong together
  // even if a setter runs meanwhile.
  const LinkSettings s = linkSettings();
  if (!s.passiveToolTarget.empty()) {
    // A tool with a target borrows the passive link of that tool instead of making one. A link it
    // already has is kept. If the target is not registered or has no link yet, nothing happens
    // until the next connect.
    if (passiveLink()) return;
    const auto other = findController(s.passiveToolTarget);
    if (const auto shared = other ? other->passiveLink() : nullptr) {
      exchangePassive(shared, other->getPort());
      // Adds this controller's handler to the other tool's link. Timers, logger and default flag
      // stay as the owning tool set them.
      attachHandler(shared);
    }
    return;
  }
  Link current;
  int currentPort = -1;
  {
    const std::lock_guard links(linksMutex_);
    current = passive_;
    currentPort = passivePort_;
  }
  // Keeps a link that already fits. With a link on port 5000, setPort(5001) goes on to replace it,
  // and a repeated setPort(5001) returns here. The device ID is narrowed just as at creation: -1
  // becomes 65535 on both sides, so it still compares equal.
  if (current && currentPort == s.port && current->getDeviceId() == static_cast<std::uint16_t>(s.deviceId)) {
    return;
  }
  if (current) {
    if (currentPort != s.port) {
      embedding::debugPrint(11, "Ending connection to host on port  " + std::to_string(currentPort));
    }
    // Taken out of passive_ before it is destroyed, so passiveLink() answers null instead of a
    // dying link.
    destroyLink(exchangePassive(nullptr, -1), "passive");
  }
  // Port -1 means no passive link. Device -1 is accepted only when the HSMS settings allow all
  // IDs. The old link is already gone here, so setting the port to -1 also closes the connection.
  if (s.port == -1 || (s.deviceId == -1 && !secs::hsms::HsmsSettings::instance().allIDsValid())) return;
  createPassiveLink(s);
}

void CorvaneController::createPassiveLink(const LinkSettings& s) {
  embedding::debugPrint(6, "Listening to port " + std::to_string(s.port) + " on device " +
                               std::to_string(s.deviceId) + (s.gemCompliant ? " with GEM" : " without GEM"));
  Link link;
  try {
    link = connectingEquipmentLink(*this, s);
    // A null answer means the tool does not connect out to its host, so it gets a serial link for
    // a port below kFirstTcpPort and a listening HSMS link otherwise.
    if (!link) {
      link = s.port < kFirstTcpPort ? makeSerialLink(s, LinkRole::Passive, s.port)
                                    : secs::hsms::HsmsPassiveFront::create(static_cast<std::uint16_t>(s.port),
                                                                           static_cast<std::uint16_t>(s.deviceId));
    }
  } catch (const std::exception& error) {
    // The controller is left without a passive link, so the next connect finds none and tries
    // again.
    LOG4CXX_ERROR(controllerLog(), "Passive link on port " << s.port << " not created: " << error.what());
    return;
  }
  // Timers, handler, logger and listen address are all in place before link->connect(), so the
  // first message already finds them. The link is also stored before that, so passiveLink()
  // answers it while the connection comes up.
  prepareLink(link, s.passiveTimers(linkTimerUnit()));
  giveLinkLogger(link, LinkSide::Passive);
  exchangePassive(link, s.port);
  chooseListenAddress(*this, s, link);
  link->connect();
  followEquipmentRole(*this, s, link);
}

void CorvaneController::disconnect() { disconnectPassive(); }

void CorvaneController::disconnectPassive() {
  const std::lock_guard lock(connectMutex_);
  destroyLink(exchangePassive(nullptr, -1), "passive");
}

milliseconds CorvaneController::replyTimeout(int /*port*/) const { return fromSeconds(getT3()); }

std::string CorvaneController::getWrapperDescription(const Link& link) {
  if (!link) return "Wrapper not initialized.";
  if (const auto* active = dynamic_cast<const secs::hsms::HsmsActiveFront*>(link.get())) {
    return "HSMS://" + active->host() + ":" + std::to_string(active->port());
  }
  if (const auto* passive = dynamic_cast<const secs::hsms::HsmsPassiveFront*>(link.get())) {
    return "HSMS://Passive:" + std::to_string(passive->listeningPort());
  }
  if (const auto* serial = dynamic_cast<const secs::secs1::Secs1Front*>(link.get())) {
    return std::string(serial->isHost() ? "SECSI://Host:" : "SECSI://Equipment:") + serial->device();
  }
  return "HSMSWrapper";
}

namespace {
std::string linkWords(const CorvaneController::Link& link) {
  if (!link) return "Not Connected.\n";
  if (dynamic_cast<const secs::hsms::HsmsActiveFront*>(link.get())) return "HSMS Active\n";
  if (dynamic_cast<const secs::hsms::HsmsPassiveFront*>(link.get())) return "HSMS Passive\n";
  if (dynamic_cast<const secs::secs1::Secs1Front*>(link.get())) return "Using a SECSI\n";
  return "HSMSWrapper\n";
}
}  // namespace

std::string CorvaneController::toString() const {
  const auto s = linkSettings();
  // Port 5000, device 1, GEM on and no link give "CorvaneController: Port 5000 DeviceID 1 with GEM
  // - Not Connected." and a line break, which linkWords adds.
  return "CorvaneController: Port " + std::to_string(s.port) + " DeviceID " + std::to_string(s.deviceId) +
         (s.gemCompliant ? " with GEM - " : " without GEM - ") + linkWords(passiveLink());
}

// ---- settings ----

LinkSettings CorvaneController::linkSettings() const {
  // Answers a copy. Each getter below takes its own, so two getters in a row may straddle a
  // change; code that needs matching values takes one copy, as connect does.
  const std::lock_guard lock(settingsMutex_);
  return settings_;
}

int32_t CorvaneController::getPort() const { return linkSettings().port; }
int32_t CorvaneController::getDeviceId() const { return linkSettings().deviceId; }
int32_t CorvaneController::getBaudRate() const { return linkSettings().baudRate; }
// The time-out getters read the passive half. The active half can differ, because the setPassive
// setters leave it alone.
double CorvaneController::getT1() const { return linkSettings().passive.t1; }
double CorvaneController::getT2() const { return linkSettings().passive.t2; }
double CorvaneController::getT3() const { return linkSettings().passive.t3; }
double CorvaneController::getT4() const { return linkSettings().passive.t4; }
int32_t CorvaneController::getT5() const { return linkSettings().passive.t5; }
int32_t CorvaneController::getT6() const { return linkSettings().passive.t6; }
int32_t CorvaneController::getT7() const { return linkSettings().passive.t7; }
int32_t CorvaneController::getT8() const { return linkSettings().passive.t8; }
double CorvaneController::getLinkTestInterval() const { return linkSettings().linkTestInterval; }
double CorvaneController::getActiveConnectionRetryInterval() const {
  return linkSettings().activeConnectionRetryInterval;
}
bool CorvaneController::getAllowDuplicateSECSIMessages() const {
  return linkSettings().allowDuplicateSECSIMessages;
}
std::optional<std::string> CorvaneController::getPersistenceFileName() const {
  return linkSettings().persistenceFileName;
}
bool CorvaneController::getGemCompliant() const { return linkSettings().gemCompliant; }
std::string CorvaneController::getPassiveToolTarget() const { return linkSettings().passiveToolTarget; }

void CorvaneController::setPort(int32_t port) {
  changeSettings([&](LinkSettings& s) { s.port = port; });
  // Called even for an unchanged port: connect keeps a fitting link, and a link that could not be
  // made earlier gets another try.
  connect(false);
}

void CorvaneController::setDeviceId(int32_t id) {
  changeSettings([&](LinkSettings& s) { s.deviceId = id; });
  connect(false);
}

void CorvaneController::setBaudRate(int32_t rate) {
  bool changed = false;
  changeSettings([&](LinkSettings& s) {
    changed = s.baudRate != rate;
    s.baudRate = rate;
  });
  if (changed) connect(false);
}

void CorvaneController::setLinkTimeouts(const LinkTimeouts& timeouts) {
  changeTimeouts([&](LinkSettings& s) { s.passive = s.active = timeouts; });
}

void CorvaneController::setPassiveT1(double v) { setTimeout(&LinkTimeouts::t1, v, true, false); }
void CorvaneController::setPassiveT2(double v) { setTimeout(&LinkTimeouts::t2, v, true, false); }
void CorvaneController::setPassiveT3(double v) { setTimeout(&LinkTimeouts::t3, v, true, false); }
void CorvaneController::setPassiveT4(double v) { setTimeout(&LinkTimeouts::t4, v, true, false); }
void CorvaneController::setPassiveT5(int32_t v) { setTimeout(&LinkTimeouts::t5, v, true, false); }
void CorvaneController::setPassiveT6(int32_t v) { setTimeout(&LinkTimeouts::t6, v, true, false); }
void CorvaneController::setPassiveT7(int32_t v) { setTimeout(&LinkTimeouts::t7, v, true, false); }
void CorvaneController::setPassiveT8(int32_t v) { setTimeout(&LinkTimeouts::t8, v, true, false); }

void CorvaneController::setLinkTestInterval(double seconds) {
  changeTimeouts([&](LinkSettings& s) { s.linkTestInterval = seconds; });
}

void CorvaneController::setActiveConnectionRetryInterval(double seconds) {
  changeTimeouts([&](LinkSettings& s) { s.activeConnectionRetryInterval = seconds; });
}

void CorvaneController::setAllowDuplicateSECSIMessages(bool flag) {
  changeTimeouts([&](LinkSettings& s) { s.allowDuplicateSECSIMessages = flag; });
}

void CorvaneController::setPersistenceFileName(std::optional<std::string> name) {
  changeSettings([&](LinkSettings& s) { s.persistenceFileName = std::move(name); });
}

void CorvaneController::setPassiveAddress(std::string address) {
  changeSettings([&](LinkSettings& s) { s.passiveAddress = std::move(address); });
}

void CorvaneController::setHostToConnect(std::string host) {
  changeSettings([&](LinkSettings& s) { s.hostToConnect = std::move(host); });
}

void CorvaneController::setGemCompliant(bool flag) {
  bool changed = false;
  changeSettings([&](LinkSettings& s) {
    changed = s.gemCompliant != flag;
    s.gemCompliant = flag;
  });
  if (!changed) return;
  // A static setting of the bean class, so it applies beyond the beans of this controller.
  ORVOMessageBean::setGemCompliant(flag);
  // Needed because connect would keep a link whose port and device still fit. Inside a grouped
  // change the link drops at once, while the new one waits for the end of the group.
  disconnectPassive();
  connect(false);
}

void CorvaneController::setPassiveToolTarget(const std::string& name) {
  bool changed = false;
  changeSettings([&](LinkSettings& s) {
    changed = s.passiveToolTarget != name;
    s.passiveToolTarget = name;
  });
  if (!changed) return;
  const std::lock_guard lock(connectMutex_);
  // The present link belongs to the previous target, or to this tool itself. Nothing reconnects
  // here; the next connect follows the new name, or the tool's own port when the name is empty.
  destroyLink(exchangePassive(nullptr, -1), "passive");
}

void CorvaneController::enableAutoconnect() {
  changeSettings([](LinkSettings& s) { s.autoconnect = true; });
}

void CorvaneController::setLogger(secs::LoggerPtr logger) {
  // Links take the logger when they are made, under the same lock.
  const std::lock_guard lock(connectMutex_);
  logger_ = logger;
  for (const auto& link : {passiveLink(), activeLink()}) {
    if (link) link->setLogger(logger);
  }
}

void CorvaneController::giveLinkLogger(const Link& link, LinkSide side) {
  // Call with connectMutex_ held, since it guards logger_. The present logger goes in and the
  // result replaces it, so the next link's logger starts from this one.
  logger_ = LinkLoggers::compose(*this, side, logger_);
  link->setLogger(logger_);
}

void CorvaneController::setTimeouts() {
  const auto link = passiveLink();
  if (!link) return;
  const auto s = linkSettings();
  s.applyTimeouts(*link, LinkRole::Passive, linkTimerUnit());
  // The passive side can hold an active HSMS front, as when a tool connects out to its host. Such
  // a link also takes the retry interval.
  if (auto* active = dynamic_cast<secs::hsms::HsmsActiveFront*>(link.get())) {
    active->setRetryInterval(fromSeconds(s.activeConnectionRetryInterval));
  }
}

// ---- life cycle ----

std::shared_ptr<dataflow::DataSourceContainer> CorvaneController::container() const {
  return detail::toolContainer(getControllerName());
}

void CorvaneController::initBean(const MessageBeanPtr& bean) {
  try {
    // The name is set before init, so the bean can already tell its controller there. Each bean
    // has its own try block, so one that fails does not keep the others from being initialised.
    bean->setControllerName(getControllerName());
    bean->init();
    if (joinsContainer(bean)) container()->addComponent(bean, shortName(bean->getName()));
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(controllerLog(), "Initialising " << bean->getName() << " failed: " << error.what());
  }
}

void CorvaneController::eachDependent(void (dataflow::LifeCycle::*step)()) {
  std::vector<std::shared_ptr<dataflow::LifeCycle>> dependents;
  {
    const std::lock_guard lock(settingsMutex_);
    // The steps run on a copy, without the lock, so a dependent may call the controller's getters
    // or add another dependent. One added meanwhile misses this step.
    dependents = dependents_;
  }
  for (const auto& dependent : dependents) {
    try {
      ((*dependent).*step)();
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(controllerLog(), error.what());
    }
  }
}

std::shared_ptr<const BeanTable> CorvaneController::beanTable() {
  {
    const std::lock_guard lock(beanTableMutex_);
    if (beanTable_) return beanTable_;
  }
  // Built outside the lock: the lists may come from the project class, which is made on first use.
  auto table = std::make_shared<const BeanTable>(getAllMessages(), getAutoResponseMessages());
  const std::lock_guard lock(beanTableMutex_);
  // If two threads built a table, the first one stored is kept and the other dropped. A caller
  // holds its table by shared_ptr, so a reset during a dispatch does not pull it away.
  if (!beanTable_) beanTable_ = std::move(table);
  return beanTable_;
}

void CorvaneController::init() {
  eachDependent(&dataflow::LifeCycle::init);
  // Dependents are initialised on each call, but the beans of a running controller are left as
  // they are.
  if (isRunning()) return;
  {
    // The lists are complete now; the table of an earlier dispatch may miss beans added since.
    const std::lock_guard lock(beanTableMutex_);
    beanTable_.reset();
  }
  for (const auto& bean : getAllMessages()) {
    initBean(bean);
    const auto response = bean->getResponse();
    // initBean gives the reply bean a controller name, so a reply shared by several primaries is
    // initialised once and one that already has a controller is left alone.
    if (response && response->getControllerName().empty()) initBean(response);
  }
  std::shared_ptr<SimulationFollower> follower;
  {
    const std::lock_guard lock(settingsMutex_);
    if (!simulationFollower_) follower = simulationFollower_ = std::make_shared<SimulationFollower>(weak_from_this());
  }
  // A second init keeps the one registration.
  if (follower) dataflow::SimulationManager::getSimulationManager().addSimulationListener(follower);
}

void CorvaneController::start() {
  // The exchange lets one of several concurrent callers through. No link is made here;
  // registerController and the setters do that.
  if (running_.exchange(true)) return;
  eachDependent(&dataflow::LifeCycle::start);
  for (const auto& bean : getAllMessages()) {
    for (const auto& each : {bean, bean->getResponse()}) {
      // A bean without a reply gives null here, and a bean that registerForReceiveNotification has
      // already started is not started twice.
      if (!each || each->isRunning()) continue;
      try {
        each->start();
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(controllerLog(), "Starting " << each->getName() << " failed: " << error.what());
      }
    }
  }
}

void CorvaneController::stop() {
  if (!isRunning()) return;
  // The link goes first, so no new messages arrive from it while the beans are being stopped.
  disconnect();
  LinkLoggers::forget(getControllerName());
  const auto beans = getAllMessages();
  for (const auto& bean : beans) {
    for (const auto& each : {bean, bean->getResponse()}) {
      if (!each) continue;
      try {
        each->stop();
        container()->removeComponent(shortName(each->getName()));
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(controllerLog(), "Stopping " << each->getName() << " failed: " << error.what());
      }
    }
  }
  BeanInstances::instance().removeController(getControllerName());
  eachDependent(&dataflow::LifeCycle::stop);
  // Cleared last: a start that comes while the beans are still stopping returns without effect,
  // and isRunning stays true until the dependents are done.
  running_.store(false);
}

void CorvaneController::destroy() {
  // Only the controller that holds the registry entry is torn down. The entry is removed near the
  // end, so a second destroy stops here, as does a controller whose name another one has taken
  // over.
  if (findController(getControllerName()).get() != this) return;
  {
    const std::lock_guard lock(connectMutex_);
    // Under connectMutex_ because logger_ may otherwise be exchanged by setLogger or by a link
    // being made.
    LinkLoggers::release(*this, logger_);
  }
  stop();
  // Repeated here because stop returns at once for a controller that was never started.
  BeanInstances::instance().removeController(getControllerName());
  if (!dataflow::SimulationManager::getSimulationManager().getCurrentSimulationState()) disconnect();
  for (const auto& bean : getAllMessages()) {
    for (const auto& each : {bean, bean->getResponse()}) {
      if (!each) continue;
      try {
        each->destroy();
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(controllerLog(), "Destroying " << each->getName() << " failed: " << error.what());
      }
    }
  }
  eachDependent(&dataflow::LifeCycle::destroy);
  std::shared_ptr<SimulationFollower> follower;
  {
    const std::lock_guard lock(settingsMutex_);
    // Moved out under the lock and unregistered outside it. The member is empty afterwards, so a
    // later init registers a new follower.
    follower = std::move(simulationFollower_);
  }
  if (follower) dataflow::SimulationManager::getSimulationManager().removeSimulationListener(follower);
  // Removed only now, so beans and dependents can still find the controller by name while they are
  // destroyed.
  ControllerRegistry::instance().remove(getControllerName());
  // A setter on another thread can connect again while the beans are being destroyed; this drops
  // such a link. Without one it does nothing, as destroyLink ignores null.
  disconnect();
  endEquipmentRole(getControllerName());
}

}  // namespace corvane::runtime
