// The event a data source pushes through its connectors: the new value, the data source it comes
// from, the connector that delivered it last (a target can answer back through it) and,
// optionally, who wants to hear whether the update succeeded. An event belongs to the thread that
// delivers it; a delivery handed to another thread gets its own copy.
#pragma once

#include <memory>

#include "engine/dataflow/value_object_interface.h"

namespace corvane::dataflow {

class Connector;
class DataSource;
class ValueChangedEvent;

// Told once per delivery whether the target took the value. Called on the delivering thread or
// on a "Value Update Thread" worker; it must not block for long.
class UpdateResponseListener {
 public:
  virtual ~UpdateResponseListener() = default;
  virtual void updateResponse(const ValueChangedEvent& event, bool succeeded) = 0;
};

class ValueChangedEvent {
 public:
  ValueChangedEvent(std::weak_ptr<DataSource> source, ValueObjectPtr value)
      : source_(std::move(source)), value_(std::move(value)) {}

  std::shared_ptr<DataSource> getSource() const { return source_.lock(); }
  const ValueObjectPtr& getValueObject() const { return value_; }

  std::shared_ptr<Connector> getLastConnector() const { return lastConnector_.lock(); }
  void setLastConnector(std::weak_ptr<Connector> connector) { lastConnector_ = std::move(connector); }

  const std::shared_ptr<UpdateResponseListener>& getUpdateResponseListener() const {
    return responseListener_;
  }
  void setUpdateResponseListener(std::shared_ptr<UpdateResponseListener> listener) {
    responseListener_ = std::move(listener);
  }

 private:
  std::weak_ptr<DataSource> source_;
  ValueObjectPtr value_;
  std::weak_ptr<Connector> lastConnector_;
  std::shared_ptr<UpdateResponseListener> responseListener_;
};

using ValueChangedEventPtr = std::shared_ptr<ValueChangedEvent>;

}  // namespace corvane::dataflow
