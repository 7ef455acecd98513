// LocalGemHostConfig is the configuration object of a GEM host tool, the data source a host
// project puts into its container as "configuration". On top of LocalHostConfig it reports the
// GEM controller's connection status on its outputs "ConnectionStatus" (the state number) and
// "ConnectionStatusComment" from the moment it is made, so an application can wait for
// OPERATIONAL (0) on a topic; it publishes the model's items as lists ("VIDs", "CEIDs", "ALIDs",
// "RPTIDs") and the report and variable splits of the last event and report asked about
// ("LeftRightRPTIDs", "LeftRightVIDs"); and it keeps the model in the tool's model file.
//
// Its in-ports are the connection settings, in the fixed order the topic bridge links them.
// Every output starts as the integer 0 of quality 2200, which no connector passes on, so a topic
// shows no status before the controller reports one. Shared like every component; the status
// outputs change on the controller's status notification thread, the rest on the caller's.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/dataflow/data_source.h"
#include "engine/gem/gem_host_model.h"
#include "engine/configuration/local_host_config.h"
#include "engine/runtime/corvane_gem_controller.h"

namespace corvane::runtime {

class LocalGemHostConfig : public LocalHostConfig {
 public:
  // The configuration object of tool `controllerName`, holding `persistence`. With the engine
  // property "UsePropertiesXML" true, the values saved in the tool's settings file are applied
  // to its controller first.
  static std::shared_ptr<LocalGemHostConfig> make(std::shared_ptr<PersistentConfig> persistence,
                                                  const std::string& controllerName);

  LocalGemHostConfig(std::shared_ptr<PersistentConfig> persistence, std::string controllerName);
  ~LocalGemHostConfig() override;

  std::string getClassName() const override { return "LocalGemHostConfig"; }

  // The tool's controller as a GEM controller, or null.
  std::shared_ptr<CorvaneGEMController> getCorvaneGemController() const;
  // A copy of the controller's model; an empty model without controller.
  gem::GemHostModel getGemHostModel() const;
  // Writes `model` to the model file (a failure is logged), applies it to the controller and
  // refreshes the list outputs.
  void setGemHostModel(gem::GemHostModel model);
  std::filesystem::path getModelFile() const;

  // Whether list texts put the id before the name.
  bool isIdFirst() const { return idFirst_.load(); }
  void setIdFirst(bool flag) { idFirst_.store(flag); }

  // The model operations an editor drives. Each takes the id or list in the event's value.
  // Remembers the event and publishes its report split.
  void triggerCeidReportIDs(const dataflow::ValueChangedEvent& event);
  // Remembers the report and publishes its variable split.
  void triggerReportVIDs(const dataflow::ValueChangedEvent& event);
  // Links the remembered event to the reports of the list (or of a split's right part).
  void ceidRPTIDUpdate(const dataflow::ValueChangedEvent& event);
  // Gives the remembered report the variables of the list, as "RPTID{id}".
  void reportVIDUpdate(const dataflow::ValueChangedEvent& event);
  // Writes and applies the controller's current model again.
  void trigger(const dataflow::ValueChangedEvent& event);
  // Characterizes the equipment on the "Characterization Thread" and applies the result; one
  // characterization at a time.
  void characterize(const dataflow::ValueChangedEvent& event);

  // Starts the component, then applies the model file without writing it.
  void start() override;

  static constexpr std::string_view kConnectionStatus = "ConnectionStatus";
  static constexpr std::string_view kConnectionStatusComment = "ConnectionStatusComment";

 private:
  class StatusFollower;
  struct Outputs {
    std::shared_ptr<dataflow::DataSource::Writable> vids, leftRightVids, ceids, alids, rptids, leftRightRptids,
        connectionStatusComment, connectionStatus;
  };

  void addOutputs();
  void listDeploymentInPorts();
  void followConnectionStatus();
  void applyModel(gem::GemHostModel model, bool writeFile);
  void refreshOutputs(const gem::GemHostModel& model);

  Outputs outputs_;
  std::shared_ptr<StatusFollower> statusFollower_;
  std::atomic<bool> idFirst_{false};
  mutable std::mutex mutex_;
  std::optional<std::int64_t> lastCeid_;
  std::optional<std::int64_t> lastRptid_;
  std::mutex characterizationMutex_;
  std::atomic<bool> characterizing_{false};
  // Last, so it is joined before the members its body uses go.
  std::jthread characterization_;
};

}  // namespace corvane::runtime
