// The process-wide simulation state (initially true: simulating) and those who follow it. Device
// servers and controllers listen; the library switches simulation off at start. Listeners are
// told in the order they were added, outside the manager's lock, on the thread that changes the
// state; a listener's failure is logged and the others are still told.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::dataflow {

struct SimulationEvent {
  bool simulating;
};

class SimulationListener {
 public:
  virtual ~SimulationListener() = default;
  virtual void simulationStateChanged(const SimulationEvent& event) = 0;
  virtual void setSimulationFlag(bool) {}
  // Constants are told before the others when simulation ends, unless they fire late.
  virtual bool isConstant() const { return false; }
  virtual bool firesLate() const { return false; }
};

class SimulationManager {
 public:
  static SimulationManager& getSimulationManager();

  // Tells every listener; when simulation ends, in three passes: constants that do not fire
  // late, the other listeners, then the constants that fire late.
  void setSimulating(bool simulating);
  bool getCurrentSimulationState() const;

  // Tells `listener` the current state at once.
  void addSimulationListener(const std::shared_ptr<SimulationListener>& listener);
  void removeSimulationListener(const std::shared_ptr<SimulationListener>& listener);

  void addNonSharableResource(const std::string& resource);
  void removeNonSharableResource(const std::string& resource);
  bool hasNonSharableResource() const;

 private:
  mutable std::mutex mutex_;
  bool simulating_ = true;
  std::vector<std::weak_ptr<SimulationListener>> listeners_;
  std::vector<std::string> resources_;
};

}  // namespace corvane::dataflow
