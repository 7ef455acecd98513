// CheckedSettings is a component whose in-ports are settings with ranges: it tells whether a
// value would be taken before anything is written, so that the topic a setting sits on can
// refuse the value at once and say why, instead of the refusal surfacing later on a writer's
// thread. Implemented by the configuration objects; any thread.
#pragma once

#include <string_view>

#include "engine/dataflow/value_object_interface.h"

namespace corvane::runtime {

class CheckedSettings {
 public:
  virtual ~CheckedSettings() = default;

  // Throws dataflow::ORVOUpdateFailedException, with the text of setting_checks.h, when the
  // in-port `inPort` (name matched without case) would refuse `value`; an in-port without a
  // range takes anything.
  virtual void checkSetting(std::string_view inPort, const dataflow::ValueObjectInterface& value) const = 0;
};

}  // namespace corvane::runtime
