// EquipmentController is the GEMHost project: the GEM host controller of one tool with the
// project's connection constants (device id 1, "localhost", port 5010, the project's time-outs)
// and its eighteen message beans, and the start the C interface runs for "GEMHost", which builds
// the controller, opens the tool's settings, starts it and links everything to topics. A started
// project lives until the process ends; controllers are shared, the tool registry holding each
// by its name, and the tool's container holding its "configuration" object. main runs on the
// caller's thread and returns while the controller's own threads go on; the rest is threaded as
// its base class.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deploy/GEMHost/project_names.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/runtime/corvane_gem_controller.h"

namespace corvane::deploy::GEMHost {

class EquipmentController : public runtime::CorvaneGEMController {
  // Only create() makes one: the tool registry needs the controller shared while it is set up.
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr int kDeviceId = 1;
  static constexpr const char* kEquipmentHostName = "localhost";
  static constexpr int kBaudRate = 19200;
  static constexpr double kT1 = 0.5, kT2 = 10.0, kT3 = 45.0, kT4 = 45.0;
  static constexpr int kT5 = 1, kT6 = 5, kT7 = 10, kT8 = 5;
  static constexpr int kActivePort = 5010;

  EquipmentController(Key, std::string toolName);

  // A controller for the tool, registered under its name, with the project's settings applied
  // in the project's order: class package, name, device id, GEM on, host name, baud rate, T1 to
  // T8 (passive and active alike), active port. Nothing connects yet.
  static std::shared_ptr<EquipmentController> create(const std::string& toolName = kDefaultToolName);

  // Starts the tool named by the first argument (trimmed) when there is one that is not blank,
  // else "GEMHost": engine out of simulation and in deployment mode, create(), then run().
  static void main(const std::vector<std::string>& args);
  static void startMain() { main({}); }

  // Brings a created tool up: opens its settings and topic bridge, initialises, starts and
  // registers it, adds its "configuration" object, prints the start line "Started {tool}
  // connecting to {host} on port {port} with device id {id}" and links every container to
  // topics. A failing step is printed on standard error and the start goes on; only a missing
  // topic bridge fails the start, after the start line, and the controller keeps running.
  void run();

  const std::string& getEquipmentName() const { return equipmentName_; }

  // Also takes the tool's configuration object out of its container and drops the project's
  // bean lists.
  void destroy() override;

 private:
  std::shared_ptr<dataflow::DataSourceContainer> toolContainer() const;

  const std::string equipmentName_;
  std::mutex configurationMutex_;
  std::shared_ptr<dataflow::SimpleDataSource> configuration_;
};

}  // namespace corvane::deploy::GEMHost
