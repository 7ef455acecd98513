// CorvaneGEMController is the runtime controller of a GEM host project: on top of the equipment
// link of CorvaneVoyeur it holds the tool's GEM host model, tells its listeners about connection
// states and model replacements, and serves the application's model calls (it registers itself
// as the running project's model controller at init, while no other one is registered).
//
// Shared like every controller. The model lives in a holder that serialises every access, so the
// start-up, the decoders and the application's threads may read and replace it at once. The
// initialization flag says whether the equipment has been configured; replacing the model clears
// it under the configuration lock and wakes whoever waits on that lock, so the configuration runs
// again for the new model. Between start and stop the "Connection Thread" runs the start-up
// whenever the tool is not operational, again after each retry interval (5 seconds unless set)
// or at once when woken; it idles while GEM is off or the engine simulates. Any thread may call
// the public operations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/embedding/model_controller.h"
#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/gem_model_changed.h"
#include "engine/runtime/connection_status_listeners.h"
#include "engine/runtime/corvane_voyeur.h"
#include "engine/runtime/gem_host_beans.h"
#include "engine/runtime/gem_startup.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::runtime {

class CorvaneGEMController : public CorvaneVoyeur, public embedding::ModelController {
 public:
  CorvaneGEMController();
  ~CorvaneGEMController() override;

  // ---- the model ----
  // A copy of the current model.
  gem::GemHostModel getGemHostModel() const;
  // The holder itself, for the decoders and the start-up, which read and update in place.
  gem::GemHostModelHolder& gemHostModel() { return model_; }
  // Installs `model`, has the equipment configured again for it, then tells the model-changed
  // listeners on this thread (a listener's failure is rethrown once all were told).
  void setGemHostModel(gem::GemHostModel model);
  std::string getGemHostModelJSON() override;
  // Throws gem::GemModelJsonError for a text that is no model; the model then stays.
  void setGemHostModelJSON(const std::string& json) override;
  // Not available yet: throws std::logic_error and leaves the model as it is.
  std::string characterize() override;

  std::int32_t getCeidSecsFormat() const; void setCeidSecsFormat(std::int32_t format);
  std::int32_t getVidSecsFormat() const; void setVidSecsFormat(std::int32_t format);
  std::int32_t getDataIdSecsFormat() const; void setDataIdSecsFormat(std::int32_t format);
  std::int32_t getAlidSecsFormat() const; void setAlidSecsFormat(std::int32_t format);
  std::int32_t getRptidSecsFormat() const; void setRptidSecsFormat(std::int32_t format);
  std::int32_t getTridSecsFormat() const; void setTridSecsFormat(std::int32_t format);
  std::int32_t getTotsmpSecsFormat() const; void setTotsmpSecsFormat(std::int32_t format);
  bool getEnableAllEvents() const; void setEnableAllEvents(bool enable);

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
  void addConnectionStatusListener(const std::shared_ptr<ConnectionStatusListener>& listener);
  void removeConnectionStatusListener(const ConnectionStatusListener* listener);
  void updateConnectionStatusListeners(ConnectionStates state, const std::string& comment);
  void addGemModelChangedListener(const std::shared_ptr<gem::GemModelChangedListener>& listener);
  void removeGemModelChangedListener(const gem::GemModelChangedListener* listener);
  void updateGemModelChangedListeners();

  // ---- start-up ----
  using CorvaneVoyeur::connect;
  // Clears the operational flag, reports DISCONNECTED "Start Up" and (re)starts the connection
  // thread.
  void connect();
  // One run of the start-up, holding the configuration lock for all of it.
  void configure();
  int waitingForConfiguration() const { return waitingForConfiguration_.load(); }
  bool isConfigurationInProgress() const { return configurationInProgress_.load(); }
  // The pauses of the start-up; set before start.
  void setStartupSettings(GemStartupSettings settings);

  // ---- beans ----
  // The project's beans followed by the controller's own host beans.
  BeanList getAllMessages() override;

  // ---- life cycle ----
  void init() override;
  void start() override;
  // Ends the connection thread; the tool counts as operational, so nothing reconfigures.
  void stop() override;
  void destroy() override;

 protected:
  // Clears the flag under the configuration lock and wakes the connection thread.
  void requestConfiguration();
  // Idles the connection thread while simulating; configures again when simulation ends.
  void simulationStateChanged(const dataflow::SimulationEvent& event) override;

 private:
  void connectionLoop(std::stop_token token);
  void configureLocked(std::stop_token token);

  // The configuration lock: held for a whole start-up; notified (with a new generation) whenever
  // configuration must run again.
  std::mutex configurationMutex_;
  std::condition_variable_any configurationNeeded_;
  std::uint64_t configurationGeneration_ = 0;
  std::atomic<int> waitingForConfiguration_{0};
  std::atomic<bool> configurationInProgress_{false};
  std::atomic<bool> simulating_{false};
  GemHostBeans hostBeans_;
  GemStartupSettings startupSettings_;
  std::mutex connectThreadMutex_;

  gem::GemHostModelHolder model_;
  gem::GemModelChangedListeners modelChangedListeners_;
  ConnectionStatusListeners connectionStatusListeners_;
  std::atomic<bool> initializationFlag_{false};
  std::atomic<bool> characterizationInProgress_{false};
  mutable std::mutex identityMutex_;
  std::optional<std::string> mdln_;
  std::optional<std::string> softRev_;
  // Last, so it ends before the members its body uses.
  secs::StoppableThread connectionThread_;
};

}  // namespace corvane::runtime
