// A Connector carries the values of one data source (its source and out-port) to one in-port of
// a target, filtering them on the way: quality window, the INITIAL quality, time-to-live (which
// stops loops), changed values only with a deadband and heartbeat, and an optional condition.
// StaticConnector calls a fixed location of the target; PropertyConnector calls a named in-port
// operation or property setter resolved once, when the connector is made (makeConnector).
//
// A connector is owned by its source's connector list; it refers to its source and target
// weakly. Values are delivered on the thread that set them, or on a "Value Update Thread" worker
// when the event asks for an update response. Settings and delivery bookkeeping are guarded, so
// deliveries from several threads and settings changed meanwhile do not corrupt them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/dataflow/connection_target.h"
#include "engine/dataflow/orvo_event.h"
#include "engine/dataflow/value_changed_event.h"

namespace corvane::dataflow {

class DataSource;

class Connector : public ORVOEventListener, public std::enable_shared_from_this<Connector> {
 public:
  // Delivery status codes.
  static constexpr int32_t SUCCESS = 0;
  static constexpr int32_t VALUE_NOT_CHANGED = 1;
  static constexpr int32_t UPDATE_FAILED = 2;
  static constexpr int32_t FAILED_FILTER = 3;
  static constexpr int32_t NOT_AUTHORIZED = 4;
  static constexpr int32_t INADEQUATE_QUALITY = 5;
  static constexpr int32_t TTL_EXPIRED = 7;
  static constexpr int32_t NULL_VALUE = 8;
  static constexpr int32_t NO_ACTIVITY = 9;
  static constexpr int32_t INADMISSIBLE_QUALITY = 15;
  // Quality presets of setPassQuality.
  static constexpr int32_t PASS_GOOD_VALUES = 0;
  static constexpr int32_t PASS_BAD_VALUES = 10;
  static constexpr int32_t PASS_ALL_VALUES = 20;

  ~Connector() override = default;
  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;

  // Delivers one event (see the class comment). Raises ORVOUpdateFailedException when the
  // value is missing, its time-to-live ran out, or the target failed on this thread.
  void valueChanged(const ValueChangedEventPtr& event);

  std::shared_ptr<DataSource> getSource() const { return source_.lock(); }
  // Set once; a second, different source fails with "Source already set.".
  void setSource(const std::shared_ptr<DataSource>& source);
  const std::string& getOutPortName() const { return outPortName_; }
  void setOutPortName(std::string name) { outPortName_ = std::move(name); }
  std::shared_ptr<ConnectionTarget> getTarget() const { return target_.lock(); }
  const std::string& getInPortName() const { return inPortName_; }

  int32_t getPriority() const { return priority_.load(); }
  void setPriority(int32_t priority) { priority_.store(priority); }
  // By priority: -1, 0, 1.
  int compareTo(const Connector& other) const;

  // The explicit setting, else the source's default.
  bool getSendOnlyChangedValues() const;
  void setSendOnlyChangedValues(bool flag);
  std::optional<int32_t> getSendIfQualityIsBetterThan() const;
  // Ignored once set, unless the target is a data source that is not running.
  void setSendIfQualityIsBetterThan(int32_t quality);
  int32_t getSendIfQualityIsWorseThan() const;
  void setSendIfQualityIsWorseThan(int32_t quality);
  // One of the PASS_ presets; applied only while the target is not a running data source.
  void setPassQuality(int32_t preset);
  double getDeadband() const;
  void setDeadband(double deadband);
  double getHeartbeat() const;
  void setHeartbeat(double seconds);
  // "?" (no filter), "=", "==", "!=", "<>", ">", ">=", "<", "<=".
  std::string getCondition() const;
  void setCondition(std::string condition);
  std::string getValueString() const;
  void setValueString(std::string text);

  ValueObjectPtr getLastSentValue() const;
  int32_t getLastUpdateStatus() const;
  int64_t getUpdateCount() const;
  void resetUpdateCount();
  // The process-wide delivery sequence number of the last value that reached the filters.
  int32_t getSequenceNumber() const;

  // Disconnects from the source.
  void stop();

  // Relays framework events between the source and the target.
  void handleORVOEvent(const ORVOEvent& event) override;

 protected:
  Connector(const std::shared_ptr<ConnectionTarget>& target, std::string inPortName);
  virtual void deliver(ConnectionTarget& target, const ValueChangedEvent& event) = 0;
  bool targetIsRunningDataSource() const;

 private:
  // The filter settings, read together: loop protection may change them during a delivery.
  struct Settings {
    std::optional<bool> sendOnlyChangedValues;
    std::optional<int32_t> betterThan;
    int32_t worseThan = 0;
    double deadband = 0.0;
    double heartbeat = 0.0;
    std::string condition = "?";
    std::string valueString;
  };

  Settings settings() const;
  bool sendsOnlyChangedValues(const Settings& settings) const;
  // Steps up to the delivery; false when the value is not to be delivered.
  bool admit(const ValueChangedEvent& event);
  static bool passesCondition(const Settings& settings, const ValueObjectInterface& value);
  void protectAgainstLoop(const Settings& settings);
  void finishAsync(const ValueChangedEventPtr& event, const std::shared_ptr<ConnectionTarget>& target);
  void setStatus(int32_t status);

  std::weak_ptr<DataSource> source_;
  std::string outPortName_;
  std::weak_ptr<ConnectionTarget> target_;
  std::string inPortName_;

  std::atomic<int32_t> priority_{-1};

  mutable std::mutex mutex_;
  Settings settings_;
  ValueObjectPtr lastSentValue_;
  int32_t lastUpdateStatus_ = NO_ACTIVITY;
  int64_t updateCount_ = 0;
  int32_t sequenceNumber_ = 0;
};

// Calls a fixed location of the target.
class StaticConnector : public Connector {
 public:
  StaticConnector(const std::shared_ptr<ConnectionTarget>& target, std::string inPortName,
                  int32_t location);
  int32_t getLocation() const { return location_; }

 protected:
  void deliver(ConnectionTarget& target, const ValueChangedEvent& event) override;

 private:
  int32_t location_;
};

// Calls an in-port operation or property setter of the target's property table.
class PropertyConnector : public Connector {
 public:
  PropertyConnector(const std::shared_ptr<ConnectionTarget>& target, std::string inPortName,
                    InPortCall call);

 protected:
  void deliver(ConnectionTarget& target, const ValueChangedEvent& event) override;

 private:
  InPortCall call_;
};

// The connector to `inPortName` of `target`: a location connector when the target has a fixed
// location for the name (its better-than threshold is the target's default for it), else a
// property connector (threshold 0). Fails with "Target Cannot be null" and
// "No method matching \"{in-port}\" in \"{target}\"".
std::shared_ptr<Connector> makeConnector(const std::shared_ptr<ConnectionTarget>& target,
                                         const std::string& inPortName);

}  // namespace corvane::dataflow
