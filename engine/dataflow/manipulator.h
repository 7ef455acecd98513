// Manipulator is a component with inputs: an ordered list of in-port names (at first the
// in-port operations of its class's property table) and the fixed location 0, "valueInput",
// which sets the component's own value. SimpleManipulator passes values of any quality to
// location 0. Like every component, shared and linked from one thread while values flow on others.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataflow/simple_data_source.h"

namespace corvane::dataflow {

class Manipulator : public SimpleDataSource {
 public:
  static constexpr int32_t VALUE_INPUT_LOCATION = 0;

  explicit Manipulator(std::string name = "");

  std::string getClassName() const override { return "Manipulator"; }

  std::vector<std::string> getInPortNames() const;
  // Fails with "Inport {name} already exists.".
  void addInPortName(const std::string& name);
  // Fails with "Inport {name} does NOT exist.".
  void removeInPortName(const std::string& name);

  // Sets the component's own value.
  void valueInput(const ValueChangedEvent& event);

  std::optional<int32_t> getStaticLocationFor(std::string_view inPortName) const override;
  void valueChanged(int32_t location, const ValueChangedEvent& event) override;
  int32_t getDefaultQualityForLocation(int32_t location) const override;
  const PropertyTable& getPropertyTable() const override;

  // Each wraps the value in a value object of its type and sets it.
  void setStringValue(const std::string& value);
  void setLongValue(int64_t value);
  void setIntValue(int32_t value);
  void setShortValue(int16_t value);
  void setByteValue(int8_t value);
  void setBooleanValue(bool value);
  void setDoubleValue(double value);
  void setFloatValue(float value);

 private:
  // The list starts from the class's table the first time it is needed, when the object is
  // whole (a constructor cannot see a subclass's table).
  std::vector<std::string>& inPortNames() const;

  mutable std::mutex inPortMutex_;
  mutable std::optional<std::vector<std::string>> inPortNames_;
};

class SimpleManipulator : public Manipulator {
 public:
  using Manipulator::Manipulator;
  std::string getClassName() const override { return "SimpleManipulator"; }
  // Location 0 passes values of any quality.
  int32_t getDefaultQualityForLocation(int32_t location) const override;
};

}  // namespace corvane::dataflow
