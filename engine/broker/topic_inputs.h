// TopicInputs is what the engine takes from topics, as the bridge that writes topic values into
// the engine's components knows it: whether a write to a topic reaches anything at all, and
// whether a value would be refused there (a setting out of its range). The broker asks it before
// it stores an application's value, so a refused value is neither stored nor delivered and the
// publishing call can tell its caller. Implemented by the bridge's device server; called on the
// publishing thread, from any thread at once.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/common/error_kind.h"
#include "engine/dataflow/value_object.h"

namespace corvane::broker {

// A value the engine refuses on a topic; the text says which setting, value and range.
class TopicWriteRefused : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::TOPIC_WRITE_REFUSED; }
  using std::runtime_error::runtime_error;
};

class TopicInputs {
 public:
  virtual ~TopicInputs() = default;

  // Whether something in the engine takes the values written to `topic` (stored form).
  virtual bool takes(const std::string& topic) const = 0;
  // Throws TopicWriteRefused when the engine would refuse `value` on `topic` (stored form).
  virtual void check(const std::string& topic, const dataflow::ValueObjectInterface& value) const = 0;
};

}  // namespace corvane::broker
