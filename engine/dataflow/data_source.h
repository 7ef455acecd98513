// DataSource is one output of the data-flow framework: it holds a current value object and pushes
// every new value, as a ValueChangedEvent, through its connectors (sorted by priority) to their
// targets. It suspends itself when nobody listens (by its auto-suspend mode) and tells its
// connections and owner about clients and suspension through framework events.
// DataSource::Writable is the output that accepts writes and runs from creation.
//
// Data sources are shared (std::shared_ptr) and connected to each other by connectors. Values
// may be set on one thread while connectors are added or removed on another: the value, the
// connector list and the feeding list are guarded, and delivery runs on a snapshot of the
// connectors, outside every lock. Life-cycle calls of one data source are serialised by callers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dataflow/connection_target.h"
#include "engine/dataflow/life_cycle.h"
#include "engine/dataflow/orvo_event.h"
#include "engine/dataflow/value_changed_event.h"
#include "engine/dataflow/value_object.h"

namespace corvane::dataflow {

class Connector;
class DataSourceContainer;
class SimpleDataSource;
using ConnectorPtr = std::shared_ptr<Connector>;

class DataSource : public ConnectionTarget,
                   public ORVOEventListener,
                   public LifeCycle,
                   public std::enable_shared_from_this<DataSource> {
 public:
  // Auto-suspend modes; any other mode counts as NEVER_SUSPEND.
  static constexpr int32_t SUSPEND_WITHOUT_LISTENERS = 0;
  static constexpr int32_t SUSPEND_WITHOUT_LISTENERS_OR_FEEDS = 1;
  static constexpr int32_t NEVER_SUSPEND = 2;

  class Writable;

  explicit DataSource(std::string name = "");
  ~DataSource() override;

  const std::string& getDataSourceName() const { return name_; }
  void setDataSourceName(std::string name) { name_ = std::move(name); }
  std::string getTargetName() const override { return name_; }

  // A copy of the last pushed value, or of the current value when nothing was pushed yet.
  ValueObjectPtr getValueObject() const;
  std::string getStringValue() const { return getValueObject()->getStringValue(); }
  int64_t getLongValue() const { return getValueObject()->getLongValue(); }
  int32_t getIntValue() const { return getValueObject()->getIntValue(); }
  bool getBooleanValue() const { return getValueObject()->getBoolValue(); }
  double getDoubleValue() const { return getValueObject()->getDoubleValue(); }
  float getFloatValue() const { return getValueObject()->getFloatValue(); }

  // Pushes the current value again.
  void updateListeners();
  // Pushes `value` to every connector while running and not suspended; `listener` hears the
  // outcome of the last delivery (at once when nothing is delivered). A failure of one connector
  // is logged and the others still get the value, except a time-to-live expiry, which is raised
  // (ORVOUpdateFailedException with status TTL_EXPIRED).
  void updateListeners(const ValueObjectPtr& value,
                       std::shared_ptr<UpdateResponseListener> listener = nullptr);

  // Adds an outgoing connection (see the framework rules); `sendCurrentValue` false asks for no
  // immediate update.
  virtual void addConnector(const ConnectorPtr& connector, bool sendCurrentValue = true);
  // Sends the current value to `connector` as adding it does (nothing while not running), for an
  // owner that added it without and must send later; failures are logged.
  void sendCurrentValue(const ConnectorPtr& connector);
  virtual void removeConnector(const ConnectorPtr& connector);
  std::vector<ConnectorPtr> getConnectors() const;
  // The connections that feed this data source.
  std::vector<ConnectorPtr> getSources() const;

  virtual void setAutoSuspend(int32_t mode);
  int32_t getAutoSuspend() const { return autoSuspend_.load(); }
  bool isSuspended() const { return suspended_.load(); }
  void setHardSuspended(bool hardSuspended);
  bool isHardSuspended() const { return hardSuspended_.load(); }

  bool getSendOnlyChangedValuesDefault() const { return sendOnlyChangedValuesDefault_; }
  void setSendOnlyChangedValuesDefault(bool flag) { sendOnlyChangedValuesDefault_ = flag; }

  void init() override {}
  void start() override;
  void stop() override;
  void destroy() override;
  bool isRunning() const { return running_.load(); }

  // The container of the owning component (a component's own one for a component).
  virtual std::shared_ptr<DataSourceContainer> getContainer() const;
  std::shared_ptr<SimpleDataSource> getParent() const { return parent_.lock(); }
  void setParent(const std::shared_ptr<SimpleDataSource>& parent) { parent_ = parent; }

  void addORVOEventListener(const std::shared_ptr<ORVOEventListener>& listener);
  void removeORVOEventListener(const std::shared_ptr<ORVOEventListener>& listener);
  // Tells the connectors and the event listeners.
  void post(const ORVOEvent& event);
  // Client events from connections make the suspension be recomputed.
  void handleORVOEvent(const ORVOEvent& event) override;

  // A request from a client; the plain data source hands it to its owner, else answers nothing.
  virtual ValueObjectPtr clientRequest(const std::shared_ptr<DataSource>& target,
                                       const std::string& request, int32_t id,
                                       const ValueObjectPtr& value);

  // Recomputes suspension and posts "Server Suspened"/"Server Resumed" on a change.
  virtual void determineSuspendedStatus();

 protected:
  // Sets a value as the framework rules say: stored, and pushed while running.
  void setValueObjectInternal(ValueObjectPtr value);
  void setRunning(bool running) { running_.store(running); }
  // The current value as stored (not copied).
  ValueObjectPtr currentValue() const;
  void storeCurrentValue(ValueObjectPtr value);
  // Whether this data source alone (its own connectors and feeds) is suspended.
  bool ownSuspension() const;
  // Records a suspension state; true when it changed.
  bool changeSuspended(bool suspended);
  // Called once the state changed, after the events were posted.
  virtual void suspensionChanged(bool suspended);
  void postToSourcesAndOwner(const ORVOEvent& event);
  void forgetLastSentEvent();
  void removeAllConnectors();
  ORVOEvent makeEvent(int32_t id, std::string name, int32_t subId = 0) const;

 private:
  // Kept by the feeding data source when it adds or removes a connector to this one.
  void addSource(const ConnectorPtr& connector);
  void removeSource(const ConnectorPtr& connector);

  std::string name_;
  std::weak_ptr<SimpleDataSource> parent_;
  std::atomic<bool> running_{false};
  std::atomic<bool> suspended_{true};
  std::atomic<bool> hardSuspended_{false};
  std::atomic<int32_t> autoSuspend_{NEVER_SUSPEND};
  bool sendOnlyChangedValuesDefault_ = true;

  mutable std::mutex mutex_;
  ValueObjectPtr currentValue_;
  ValueChangedEventPtr lastSentEvent_;
  // Replaced whole on every change, so that a value's push takes the list without copying it.
  std::shared_ptr<const std::vector<ConnectorPtr>> connectors_ = std::make_shared<const std::vector<ConnectorPtr>>();
  std::vector<std::weak_ptr<Connector>> sources_;
  std::vector<std::weak_ptr<ORVOEventListener>> listeners_;
};

class DataSource::Writable : public DataSource {
 public:
  // Initialised and started; its auto-suspend mode is NEVER_SUSPEND (the default).
  static std::shared_ptr<Writable> create(std::string name = "");

  explicit Writable(std::string name);

  void setValueObject(ValueObjectPtr value);
  // The in-port "valueInput" (location 0).
  void valueInput(const ValueChangedEvent& event);

  std::optional<int32_t> getStaticLocationFor(std::string_view inPortName) const override;
  void valueChanged(int32_t location, const ValueChangedEvent& event) override;
  const PropertyTable& getPropertyTable() const override;
};

}  // namespace corvane::dataflow
