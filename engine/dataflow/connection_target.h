// ConnectionTarget is what a connector delivers to: an object that may offer fixed locations
// (numbered in-ports dispatched by valueChanged) and a property table of named in-ports and
// properties. Data sources and components are targets; so is any object that takes values.
// A target is called on the delivering thread (or a "Value Update Thread" worker).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dataflow/property_table.h"

namespace corvane::dataflow {

class ConnectionTarget {
 public:
  virtual ~ConnectionTarget() = default;

  // The target's text form, used in the framework's messages.
  virtual std::string getTargetName() const = 0;

  // The fixed location of an in-port; nothing when the target has none for the name.
  virtual std::optional<int32_t> getStaticLocationFor(std::string_view inPortName) const;
  // Delivers to a fixed location. The default refuses every location.
  virtual void valueChanged(int32_t location, const ValueChangedEvent& event);
  // The quality threshold a location connector takes when none was set.
  virtual int32_t getDefaultQualityForLocation(int32_t location) const;

  // The named in-ports and properties; the default table is empty.
  virtual const PropertyTable& getPropertyTable() const;
};

}  // namespace corvane::dataflow
