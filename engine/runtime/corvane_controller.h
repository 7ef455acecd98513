// CorvaneController runs one deployed tool: the registry entry and container named after it,
// the life cycle of its message beans, the connection settings of its links (one LinkSettings
// value) and its passive link, and the dispatch of every message its links receive, which its
// MessageDispatcher carries out over the BeanTable built from the bean lists. EquipmentLinkController adds
// the link to the equipment and pass-through.
//
// Controllers are shared (std::shared_ptr) by the registry, the links' handler adapter (weakly)
// and the beans (by name). Setters may come from any thread; link creation and replacement are
// serialised per controller, so two threads that send while no link exists make one
// connection. The dispatch runs on the transport's threads and never waits for link creation.
#pragma once

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/life_cycle.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/runtime/bean_table.h"
#include "engine/runtime/link_settings.h"
#include "engine/runtime/message_dispatcher.h"
#include "engine/runtime/logging/link_loggers.h"
#include "engine/runtime/message_notifier.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/runtime/primary_books.h"
#include "engine/runtime/recipes/recipe_components.h"
#include "engine/secs/hsms/hsms_timers.h"
#include "engine/secs/secs_link.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/wire_logger.h"

namespace corvane::runtime {

class CorvaneController : public dataflow::LifeCycle,
                          public std::enable_shared_from_this<CorvaneController> {
 public:
  static constexpr int PASSIVE_PORT = 1;
  static constexpr int ACTIVE_PORT = 2;

  using Link = secs::SecsLinkPtr;
  using BeanList = std::vector<MessageBeanPtr>;

  CorvaneController();
  ~CorvaneController() override;
  CorvaneController(const CorvaneController&) = delete;
  CorvaneController& operator=(const CorvaneController&) = delete;

  // ---- registry ----
  static std::shared_ptr<CorvaneController> findController(const std::string& name);
  // The first registered tool; null when none runs.
  static std::shared_ptr<CorvaneController> getSingleController();
  // Enters this controller when its name is free: sets autoconnect, connects, answers true.
  [[nodiscard]] bool registerController();
  virtual void setControllerName(const std::string& name);
  std::string getControllerName() const;
  void setClassPackage(const std::string& package);
  std::string getClassPackage() const;

  // ---- beans ----
  // The project's beans, in scan order; the base asks the project class
  // "{package}.EquipmentController" once and keeps it.
  virtual BeanList getAllMessages();
  // The beans whose reply the controller sends itself.
  virtual BeanList getAutoResponseMessages();
  // Throws dataflow::BadParameterException("Message named \"{name}\" does not exist").
  MessageBeanPtr getMessageBean(const std::string& name);
  // "{package}.{className}" from the class registries; null (logged) when it cannot be made.
  template <class Base>
  std::shared_ptr<Base> newInstance(const std::string& className);
  MessageBeanPtr newBeanInstance(const std::string& className);
  // Starts the bean and routes its reply statuses to `notifier`; false (logged) on failure.
  [[nodiscard]] bool registerForReceiveNotification(const std::string& messageName,
                                      const std::shared_ptr<MessageNotifier>& notifier);
  void addDependentEInterface(const std::shared_ptr<dataflow::LifeCycle>& dependent);

  // ---- links ----
  Link passiveLink() const;
  // The link to the equipment; a plain controller has none.
  virtual Link activeLink() const { return nullptr; }
  // The link a bean of controller port `port` uses (PASSIVE_PORT or ACTIVE_PORT); null for others.
  Link linkOn(int port) const;
  virtual void connect(bool sendingMessage);
  virtual void disconnect();
  void disconnectPassive();
  // The reply time-out a bean on `port` waits for.
  virtual std::chrono::milliseconds replyTimeout(int port) const;
  static std::string getWrapperDescription(const Link& link);
  virtual std::string toString() const;

  // ---- settings ----
  int32_t getPort() const;
  virtual void setPort(int32_t port);
  int32_t getDeviceId() const;
  void setDeviceId(int32_t id);
  int32_t getBaudRate() const;
  void setBaudRate(int32_t rate);
  double getT1() const; double getT2() const; double getT3() const; double getT4() const;
  int32_t getT5() const; int32_t getT6() const; int32_t getT7() const; int32_t getT8() const;
  // The time-outs of both links, all of them or one.
  void setLinkTimeouts(const LinkTimeouts& timeouts);
  template <class T>
  void setLinkTimeout(T LinkTimeouts::*timeout, std::type_identity_t<T> value) {
    setTimeout(timeout, value, true, true);
  }
  void setPassiveT1(double v); void setPassiveT2(double v); void setPassiveT3(double v);
  void setPassiveT4(double v);
  void setPassiveT5(int32_t v); void setPassiveT6(int32_t v); void setPassiveT7(int32_t v);
  void setPassiveT8(int32_t v);
  double getLinkTestInterval() const;
  void setLinkTestInterval(double seconds);
  // T5 to T8 count in this unit, a second; tests shorten it so link time-outs pass in
  // milliseconds. Reaches links made afterwards.
  void setLinkTimerUnit(std::chrono::milliseconds unit) { linkTimerUnit_.store(unit); }
  double getActiveConnectionRetryInterval() const;
  void setActiveConnectionRetryInterval(double seconds);
  bool getAllowDuplicateSECSIMessages() const;
  void setAllowDuplicateSECSIMessages(bool flag);
  std::optional<std::string> getPersistenceFileName() const;
  void setPersistenceFileName(std::optional<std::string> name);
  // Taken by the passive link made next.
  void setPassiveAddress(std::string address);
  // Taken by the passive link made next: a tool playing the equipment connects to this host
  // instead of listening (see equipment_role.h); empty: it listens.
  void setHostToConnect(std::string host);
  bool getGemCompliant() const;
  void setGemCompliant(bool flag);
  std::string getPassiveToolTarget() const;
  void setPassiveToolTarget(const std::string& name);
  // Kept for the settings interface; has no effect, and the getter answers false.
  void setAutoConnect(bool) {}
  bool getAutoConnect() const { return false; }
  // Set when the tool's persistent configuration opens; from then on setters create links.
  void enableAutoconnect();
  // Runs `apply`, which changes several settings through their setters, as one change: the
  // links move once, afterwards, to where all the new values point, and never to a place named
  // by half of them (a new host with the old port, say).
  void changeSettingsTogether(const std::function<void()>& apply);
  void setLogger(secs::LoggerPtr logger);
  // What the wire log describes S6F11 with; a GEM host controller has one, others none.
  virtual MessageBeanPtr makeEventDescriber() { return nullptr; }
  bool isRunning() const { return running_.load(); }

  // ---- dispatch ----
  // Every message a link receives; false when it was not handled.
  [[nodiscard]] bool processMessage(const secs::SecsMsgPtr& message);
  [[nodiscard]] bool processMessage(const secs::SecsMsgPtr& message, int port);
  [[nodiscard]] bool sendResponse(const MessageBeanPtr& bean, const secs::SecsMsgPtr& incoming);
  MessageBeanPtr getMatchingPrimary(const secs::SecsMsg& message) const;
  MessageBeanPtr getMatchingResponse(const secs::SecsMsg& message) const;
  UnhandledPrimaries& getUnhandledPrimaries() { return dispatcher_.unhandledPrimaries(); }
  void setDanglingPrimary(const MessageBeanPtr& bean, const secs::SecsMsgPtr& primary, int port);
  // The waiting primary a secondary bean answers (removed from the list); null when none.
  secs::SecsMsgPtr getDanglingPrimary(const ORVOMessageBean& secondary);
  void clearDanglingPrimary(const ORVOMessageBean& bean);
  void clearTimedOutMessages();
  std::size_t danglingPrimaryCount() const { return dispatcher_.danglingPrimaries().size(); }
  MessageBeanPtr getLastProcessed() const;
  // While on, beans only peep and the controller sends no automatic replies.
  virtual bool isPassThroughMode() const;

  // ---- life cycle ----
  void init() override;
  void start() override;
  void stop() override;
  void destroy() override;

 protected:
  friend class MessageDispatcher;

  LinkSettings linkSettings() const;
  // Stores under the settings lock.
  template <class Change>
  void changeSettings(Change change) {
    const std::lock_guard lock(settingsMutex_);
    change(settings_);
  }
  // Stores under the settings lock and hands the new time-outs to the links.
  template <class Change>
  void changeTimeouts(Change change) {
    changeSettings(change);
    setTimeouts();
  }
  std::chrono::milliseconds linkTimerUnit() const { return linkTimerUnit_.load(); }
  // Stores one time-out of the passive link, the active link or both, then hands them on.
  template <class T>
  void setTimeout(T LinkTimeouts::*timeout, T value, bool passive, bool active) {
    changeTimeouts([&](LinkSettings& s) {
      if (passive) s.passive.*timeout = value;
      if (active) s.active.*timeout = value;
    });
  }
  // Hands the settings to the links that exist.
  virtual void setTimeouts();
  // The simulation manager's state, told at init and on every change; the base controller runs
  // the same way whether simulating or not, the GEM host controller idles while simulating.
  virtual void simulationStateChanged(const dataflow::SimulationEvent& /*event*/) {}
  // The end of a dispatch that no bean finished.
  [[nodiscard]] virtual bool dispatchUnmatched(const secs::SecsMsgPtr& message, int port);
  // Whether a bean of the list (or its reply bean) joins the controller's container at init, where
  // it is found by name and its outputs become topics: every bean of a project does.
  virtual bool joinsContainer(const MessageBeanPtr& /*bean*/) { return true; }
  // Forwarding between the links in pass-through mode; the base relays nothing.
  [[nodiscard]] virtual bool passThroughPreStep(const secs::SecsMsgPtr& message, int port, bool& answer);
  // The link a message came on: 1, 2 or 0 when neither.
  virtual int linkOf(const secs::SecsMsg& message) const;
  void attachHandler(const Link& link);
  // The link settings every new link starts with: its timers (an HSMS link's; a serial link is
  // made with its own), the controller as its handler and the default flag.
  void prepareLink(const Link& link, const secs::hsms::HsmsTimers& timers);
  // Gives a new link its wire logger, which becomes the controller's; under the connect lock.
  void giveLinkLogger(const Link& link, LinkSide side);
  // Runs one life-cycle step on every dependent object, logging failures.
  void eachDependent(void (dataflow::LifeCycle::*step)());
  // Replaces the stored link; answers the one it replaced.
  Link exchangePassive(Link link, int port);
  void destroyLink(const Link& link, const char* what);
  std::shared_ptr<dataflow::DataSourceContainer> container() const;
  // The beans of the lists, indexed for the dispatch; built on first use and again at init.
  std::shared_ptr<const BeanTable> beanTable();
  static std::string sf(const secs::SecsMsg& message) { return sfText(message); }

  mutable std::mutex settingsMutex_;
  // Held by whoever creates, replaces or drops a link.
  mutable std::recursive_mutex connectMutex_;
  // While settings change together, a connect is only noted, and made once they are all in.
  bool connectHeld();
  std::atomic<std::chrono::milliseconds> linkTimerUnit_{std::chrono::seconds(1)};
  mutable std::mutex linksMutex_;
  secs::LoggerPtr logger_;

 private:
  class Handler;
  class SimulationFollower;
  std::atomic<int> settingsChanging_{0};
  std::atomic<bool> connectNoted_{false};
  static void logClassNotFound(const std::string& text);
  void initBean(const MessageBeanPtr& bean);
  BeanList projectList(bool autoResponse);
  // The recipe manager and its settings' components; null while the feature is off.
  std::shared_ptr<recipes::RecipeComponents> recipeComponents() const;
  // Creates the passive link the settings describe.
  void createPassiveLink(const LinkSettings& s);

  LinkSettings settings_;
  std::string controllerName_;
  std::string classPackage_;
  std::shared_ptr<CorvaneController> equipmentSpecificController_;
  std::atomic<bool> running_{false};
  std::mutex registerMutex_;

  Link passive_;
  int passivePort_ = -1;
  std::shared_ptr<Handler> handler_;
  std::shared_ptr<SimulationFollower> simulationFollower_;

  MessageDispatcher dispatcher_{*this};
  std::mutex beanTableMutex_;
  std::shared_ptr<const BeanTable> beanTable_;
  std::vector<std::shared_ptr<dataflow::LifeCycle>> dependents_;
  // Made when the controller is first named, when the feature is on; under settingsMutex_.
  std::shared_ptr<recipes::RecipeComponents> recipes_;
};

}  // namespace corvane::runtime

#include "engine/runtime/class_registry.h"

template <class Base>
std::shared_ptr<Base> corvane::runtime::CorvaneController::newInstance(const std::string& className) {
  const std::string fullName = getClassPackage() + "." + className;
  try {
    if (auto made = ClassRegistry<Base>::instance().create(fullName)) return made;
    logClassNotFound(fullName);
  } catch (const std::exception& error) {
    logClassNotFound(fullName + ": " + error.what());
  }
  return nullptr;
}
