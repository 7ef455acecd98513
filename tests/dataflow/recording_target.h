// A connection target for tests: records what its in-port and each typed property setter got.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/dataflow/connection_target.h"
#include "engine/dataflow/value_object.h"

namespace corvane::dataflow::testing_support {

// Stands at the receiving end of a connector and remembers what arrives. Values delivered to the
// in-port are appended to a list together with the connector that brought them, and both are
// guarded by a mutex because delivery may come from another thread. The typed setters each keep
// only the latest value. The property table makes the in-port and the properties reachable by
// name.
class RecordingTarget : public ConnectionTarget {
 public:
  std::string getTargetName() const override { return "recorder"; }

  void record(const ValueChangedEvent& event) {
    std::lock_guard lock(mutex_);
    // Value and connector are stored under one lock, so a reader never catches the list in the
    // middle of growing.
    values_.push_back(event.getValueObject());
    lastConnector_ = event.getLastConnector();
  }

  // The values the in-port "record" got, in order.
  std::vector<ValueObjectPtr> values() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which the caller can walk without the lock while further values arrive.
    return values_;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // Works on the copy from values(), so the lock is not held during the conversion to text.
    for (const auto& value : values()) out.push_back(value->getStringValue());
    return out;
  }
  std::shared_ptr<Connector> lastConnector() const {
    std::lock_guard lock(mutex_);
    return lastConnector_;
  }

  // The property fields are not covered by the mutex. A test must not set and read them from
  // different threads at the same time.
  int64_t getCount() const { return count_; }
  void setCount(int64_t value) { count_ = value; }
  double getLevel() const { return level_; }
  void setLevel(double value) { level_ = value; }
  std::string getLabel() const { return label_; }
  void setLabel(const std::string& value) { label_ = value; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool value) { enabled_ = value; }
  ValueObjectPtr getReading() const { return reading_; }
  // Takes a value object of any type, while setNote accepts only a string value, so the two cover
  // the general and the specific case.
  void setReading(ValueObjectPtr value) { reading_ = std::move(value); }
  std::shared_ptr<StringValueObject> getNote() const { return note_; }
  void setNote(std::shared_ptr<StringValueObject> value) { note_ = std::move(value); }
  Color getShade() const { return shade_; }
  void setShade(Color value) { shade_ = value; }
  int16_t getSmall() const { return small_; }
  // Narrower than Count, which gives the tests an integer property with a small range.
  void setSmall(int16_t value) { small_ = value; }

  const PropertyTable& getPropertyTable() const override {
    // Built on the first call and shared by all instances, since it holds member pointers and no
    // object. The returned reference stays valid after a target is gone. "Name" has a getter only
    // and so cannot be set.
    static const PropertyTable table = PropertyTable()
                                           .addInPort("record", &RecordingTarget::record)
                                           .addProperty("Count", &RecordingTarget::getCount, &RecordingTarget::setCount)
                                           .addProperty("Level", &RecordingTarget::getLevel, &RecordingTarget::setLevel)
                                           .addProperty("Label", &RecordingTarget::getLabel, &RecordingTarget::setLabel)
                                           .addProperty("Enabled", &RecordingTarget::isEnabled, &RecordingTarget::setEnabled)
                                           .addProperty("Reading", &RecordingTarget::getReading, &RecordingTarget::setReading)
                                           .addProperty("Note", &RecordingTarget::getNote, &RecordingTarget::setNote)
                                           .addProperty("Shade", &RecordingTarget::getShade, &RecordingTarget::setShade)
                                           .addProperty("Small", &RecordingTarget::getSmall, &RecordingTarget::setSmall)
                                           .addGetter("Name", &RecordingTarget::getTargetName);
    return table;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<ValueObjectPtr> values_;
  std::shared_ptr<Connector> lastConnector_;
  int64_t count_ = 0;
  double level_ = 0;
  std::string label_;
  bool enabled_ = false;
  ValueObjectPtr reading_;
  std::shared_ptr<StringValueObject> note_;
  Color shade_;
  int16_t small_ = 0;
};

}  // namespace corvane::dataflow::testing_support
