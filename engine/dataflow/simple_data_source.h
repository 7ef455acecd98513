// SimpleDataSource is a framework component: a named data source (its own primary output,
// "PrimaryOutPort") with further named outputs, a place in a container and a life cycle. It is
// suspended unless it runs and something listens to one of its outputs; a positive timebase
// refreshes its value periodically while it is active. Subclasses give it a class name and,
// when they take values, allow setValueObject.
//
// Components are shared (std::shared_ptr). Outputs are added while linking (one thread), values
// flow on others; the output table is guarded and handed out as snapshots.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dataflow/data_source.h"
#include "engine/dataflow/periodic_timer.h"

namespace corvane::dataflow {

class SimpleDataSource : public DataSource {
 public:
  static constexpr std::string_view PRIMARY_OUT_PORT = "PrimaryOutPort";

  explicit SimpleDataSource(std::string name = "");
  ~SimpleDataSource() override;

  // The class name the framework's messages and the topic bridge use.
  virtual std::string getClassName() const { return "SimpleDataSource"; }
  std::string getTargetName() const override { return getName(); }

  std::string getName() const;
  // Refuses blank names with "Name{name} is not valid.  It must contain characters.".
  virtual void setName(const std::string& name);

  void addDataSource(const std::shared_ptr<DataSource>& output);
  void removeDataSource(const std::string& name);
  // Gives the component's own output another name than "PrimaryOutPort" (message beans call
  // theirs "JSON"); it stays the first output.
  void setPrimaryOutPortName(const std::string& name);
  // Fails with "\"{name}\" is not a known data source (thrown from {component})".
  std::shared_ptr<DataSource> getDataSource(const std::string& name);
  // Whether there is an output of that name (matched without regard to case).
  bool hasDataSource(const std::string& name) const;
  std::vector<std::shared_ptr<DataSource>> getDataSources();
  // Lower-case names, the primary output first.
  std::vector<std::string> getOutPortNames() const;

  // Connects one output; fails with "\"{name}\" is not a known data source".
  void addConnector(const std::string& outPortName, const ConnectorPtr& connector);
  void removeConnector(const std::string& outPortName, const ConnectorPtr& connector);
  using DataSource::addConnector;
  using DataSource::removeConnector;

  void setContainer(const std::shared_ptr<DataSourceContainer>& container);
  std::shared_ptr<DataSourceContainer> getContainer() const override;

  // Running and not suspended.
  bool isActive() const { return isRunning() && !isSuspended(); }
  bool isDestroyed() const { return destroyed_.load(); }
  void setTimebase(double seconds);
  double getTimebase() const { return timebase_.load(); }
  // Pushes the current value again; subclasses may read their source first.
  virtual void refreshCurrentValue();

  // Components refuse values unless a subclass allows them:
  // "This server ({class}) does not allow values to be sent.".
  virtual void setValueObject(ValueObjectPtr value);

  // "Request Current Value" answers the current value; other "Request..." texts nothing; any
  // other request goes to the container.
  ValueObjectPtr clientRequest(const std::shared_ptr<DataSource>& target, const std::string& request,
                               int32_t id, const ValueObjectPtr& value) override;

  void start() override;
  void stop() override;
  void destroy() override;
  void determineSuspendedStatus() override;

 protected:
  void suspensionChanged(bool suspended) override;

 private:
  struct Output {
    std::string key;  // lower case
    std::shared_ptr<DataSource> output;  // null: the component itself
  };

  std::shared_ptr<DataSource> outputFor(const Output& entry);
  // The entry of a lower-case key, or null; the caller holds componentMutex_.
  const Output* findOutput(const std::string& key) const;
  void restartTimer();
  void stopTimer();

  mutable std::mutex componentMutex_;
  std::string name_;
  std::weak_ptr<DataSourceContainer> container_;
  // In the order they were added, indexed by key: a bean may hold one output per model item, so
  // adding, finding and removing one must not walk the others.
  std::list<Output> outputs_;
  std::unordered_map<std::string, std::list<Output>::iterator> outputIndex_;
  std::unique_ptr<PeriodicTimer::Handle> timer_;
  std::atomic<double> timebase_{0.0};
  std::atomic<bool> destroyed_{false};
};

}  // namespace corvane::dataflow
