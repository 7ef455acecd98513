// CorvaneGEMController is the runtime controller of a GEM host project: on top of the equipment
// link of EquipmentLinkController it holds the tool's GEM host model and the host ID bean that exposes
// every model item as a data source, brings its own host beans (the start-up's, and the
// decoders of the equipment's reports with their acknowledgements), tells its listeners about
// connection states, model replacements and every received event, report, variable, alarm and
// trace, and serves the application's model calls (it registers itself as the running
// project's model controller at init, while no other one is registered).
//
// Shared like every controller. Its parts: the listener registry (listeners()), the model keeper
// with the model and the host ID bean (modelKeeper()), the start-up that one turn of the
// connection thread runs, and the keep-alive; the controller wires them to its links and its
// connection thread. The model keeper serialises every access to the model, so the start-up, the
// decoders and the application's threads may read and replace it at once. The initialization
// flag says whether the equipment has been configured; replacing the model clears it under the
// configuration lock and wakes whoever waits on that lock, so the configuration runs again for
// the new model. Between start and stop the "Connection Thread" runs the start-up whenever the
// tool is not operational, again after each retry interval (5 seconds unless set) or at once
// when woken, and keeps an operational link alive once per interval; it idles while GEM is off or
// the engine simulates. Only the connection events of the controller's own links change its
// state. Any thread may call the public operations.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/embedding/model_controller.h"
#include "engine/gem/gem_host_model_holder.h"
#include "engine/runtime/equipment_link_controller.h"
#include "engine/runtime/gem_host_beans.h"
#include "engine/runtime/gem_keep_alive.h"
#include "engine/runtime/gem_listeners.h"
#include "engine/runtime/gem_model_keeper.h"
#include "engine/runtime/gem_report_beans.h"
#include "engine/runtime/gem_startup.h"
#include "engine/runtime/host_id_bean.h"
#include "engine/runtime/host_report_sink.h"
#include "engine/secs/secs_event_handler.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::runtime {

class CorvaneGEMController : public EquipmentLinkController, public embedding::ModelController {
 public:
  CorvaneGEMController();
  ~CorvaneGEMController() override;

  // ---- the model ----
  // A copy of the current model.
  gem::GemHostModel getGemHostModel() const;
  // The holder itself, for the decoders and the start-up, which read and update in place.
  gem::GemHostModelHolder& gemHostModel() { return modelKeeper_.holder(); }
  // The model's id formats and the host ID bean's life.
  GemModelKeeper& modelKeeper() { return modelKeeper_; }
  // Installs `model` and has the equipment configured again for it. The model-changed listeners
  // are told on this thread once the new model's data sources exist, just before it takes effect
  // (a listener's failure is rethrown once the model is installed). Refused with
  // std::logic_error while a characterization runs.
  void setGemHostModel(gem::GemHostModel model);
  std::string getGemHostModelJSON() override;
  // Throws gem::GemModelJsonError for a text that is no model; the model then stays.
  void setGemHostModelJSON(const std::string& json) override;
  // Finds the equipment's model by asking it (the characterizer), installs it whole and answers
  // its JSON. The start-up is held off meanwhile and runs once, for the found model, afterwards.
  // A failure of the characterizer is rethrown with the old model in place; a characterization
  // while another one or a model replacement runs, or without a characterizer, throws
  // std::logic_error.
  std::string characterize() override;
  using Characterizer = std::function<gem::GemHostModel(CorvaneGEMController&)>;
  void setCharacterizer(Characterizer characterizer);
  // Writes the model's JSON form to the file; a failure is logged, not thrown.
  void saveGemHostModel(const std::string& fileName);

  // ---- state ----
  bool isInitializationFlag() const { return initializationFlag_.load(); }
  void setInitializationFlag(bool flag) { initializationFlag_.store(flag); }
  bool isCharacterizationInProgress() const { return characterizationInProgress_.load(); }
  void setCharacterizationInProgress(bool flag) { characterizationInProgress_.store(flag); }
  std::optional<std::string> getMDLN() const;
  void setMDLN(std::optional<std::string> mdln);
  std::optional<std::string> getSoftRev() const;
  void setSoftRev(std::optional<std::string> softRev);

  // ---- listeners ----
  GemListeners& listeners() { return listeners_; }
  // The event's listeners, then trace control: each trace of the model that this event starts
  // or ends is sent started or stopped, from this thread, without waiting for the reply.
  void updateEventListeners(const gem::GemReportVariable& event, const std::vector<gem::ReportValues>& reports);

  // ---- host ID bean ----
  // Null until the controller has a name.
  std::shared_ptr<HostIDBean> getHostIDBean() const { return modelKeeper_.hostIDBean(); }
  // Before the base: the first name makes the host ID bean and the tool's container; a new
  // name renames the container (or moves the bean to the one that has that name). A blank
  // name is ignored.
  void setControllerName(const std::string& name) override;

  // ---- start-up ----
  using EquipmentLinkController::connect;
  // Clears the operational flag, reports DISCONNECTED "Start Up" and (re)starts the connection
  // thread.
  void connect();
  // One run of the start-up, holding the configuration lock for all of it.
  void configure();
  int waitingForConfiguration() const { return waitingForConfiguration_.load(); }
  bool isConfigurationInProgress() const { return configurationInProgress_.load(); }
  // The pauses of the start-up; set before start.
  void setStartupSettings(GemStartupSettings settings);
  // Holds the connection thread's first start-up until releaseFirstStartUp(), for `bound` at
  // most: a project applies its settings file only after the start, and a start-up begun
  // before would dial an address the file does not name. Call before start.
  void holdFirstStartUp(std::chrono::milliseconds bound);
  void releaseFirstStartUp();

  // ---- beans ----
  // The project's beans followed by the controller's own host beans: the start-up's, the
  // report decoders and, unless "corvane.noautomultiblock" says otherwise, the multi-block
  // grants.
  BeanList getAllMessages() override;
  // The project's automatic answers followed by the controller's own.
  BeanList getAutoResponseMessages() override;
  // An EventMessage bean of the wire log's own, for the current model.
  MessageBeanPtr makeEventDescriber() override;

  // ---- life cycle ----
  // Also chooses the keep-alive bean ("corvane.periodicmessage") and starts following the
  // connection events.
  void init() override;
  // Builds the host ID bean's data sources first.
  void start() override;
  // Ends the connection thread; the tool counts as operational, so nothing reconfigures. The
  // host ID bean's data sources go, their connections are kept for the next start or model.
  void stop() override;
  void destroy() override;

 protected:
  // Clears the flag under the configuration lock and wakes the connection thread.
  void requestConfiguration();
  // Idles the connection thread while simulating; configures again when simulation ends.
  void simulationStateChanged(const dataflow::SimulationEvent& event) override;
  // An S6F13 or S6F1 from the equipment that no bean took is still acknowledged, so the
  // equipment does not time out and send it again.
  [[nodiscard]] bool dispatchUnmatched(const secs::SecsMsgPtr& message, int port) override;
  // Of the controller's own beans only the event and trace beans join, so the others neither take
  // the names of the project's beans nor become topics.
  bool joinsContainer(const MessageBeanPtr& bean) override;
  // The equipment behind a new active link has not been configured, whatever the old one was:
  // an operational tool reports DISCONNECTED "Connection Closed", and the start-up runs at once.
  void activeLinkDropped() override;
  // The connection thread connects: a link that reconnected by itself would carry no start-up.
  bool givesNewLinkRetryInterval() const override { return false; }

 private:
  class ConnectionEvents;

  void connectionLoop(std::stop_token token);
  // Waits while the first start-up is held; a bound that ran out is logged and releases it.
  void awaitFirstStartUp(std::stop_token token);
  void configureLocked(std::stop_token token);
  // An operational tool whose link went reports DISCONNECTED "Connection Closed"; false when it
  // was not operational.
  bool leaveOperational();
  void connectionEvent(const secs::SecsEvent& event);
  // Whether the source of a SECS event is that link of this controller, its session or the
  // session's connection.
  bool isSourceOf(int which, const void* source) const;
  // Wakes the connection thread without waiting for the configuration lock: the event may come
  // from a start-up that holds it, on this very thread.
  void wakeConnectionThread();
  // A start-up that connects more than once meets the same failure each time: it is reported
  // once per start-up.
  [[nodiscard]] bool reportConnectFailure(const std::string& text);
  void followConnectionEvents(bool follow);

  // The configuration lock: held for a whole start-up; notified (with a new generation) whenever
  // configuration must run again.
  std::mutex configurationMutex_;
  std::condition_variable_any configurationNeeded_;
  std::uint64_t configurationGeneration_ = 0;
  std::atomic<int> waitingForConfiguration_{0};
  std::atomic<bool> configurationInProgress_{false};
  // Under the configuration lock.
  bool firstStartUpHeld_ = false;
  std::chrono::steady_clock::time_point firstStartUpDeadline_;
  std::atomic<bool> simulating_{false};
  GemHostBeans hostBeans_;
  GemStartupSettings startupSettings_;
  std::mutex connectThreadMutex_;

  GemListeners listeners_;
  GemModelKeeper modelKeeper_{listeners_};
  GemKeepAlive keepAlive_{*this};
  HostReportSink reportSink_{*this};
  GemReportBeans reportBeans_;
  const BeanList multiBlockGrants_;
  std::atomic<bool> grantsListed_{true};
  std::shared_ptr<ConnectionEvents> connectionEvents_;
  // Set by connection events so the connection thread, when it ends a start-up, runs the next
  // one at once.
  std::atomic<bool> reconfigureAtOnce_{false};
  std::atomic<bool> linkReplacedDuringStartUp_{false};
  std::mutex connectFailureMutex_;
  std::optional<std::string> lastConnectFailure_;
  std::atomic<bool> initializationFlag_{false};
  std::atomic<bool> characterizationInProgress_{false};
  // Shared by model replacements, held alone by a characterization, so neither waits for the other.
  std::shared_mutex modelChangeMutex_;
  std::mutex characterizerMutex_;
  Characterizer characterizer_;
  mutable std::mutex identityMutex_;
  std::optional<std::string> mdln_;
  std::optional<std::string> softRev_;
  // Last, so it ends before the members its body uses.
  secs::StoppableThread connectionThread_;
};

}  // namespace corvane::runtime
