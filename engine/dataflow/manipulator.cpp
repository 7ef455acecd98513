/*
 * Keeps a component's list of in-port names and routes incoming values by location. A value
 * arriving at location 0 goes from valueChanged() to valueInput() and becomes the component's own
 * value; other locations are left to the base class. The typed setters end in the same
 * setValueObjectInternal() call, after wrapping their argument. The name list is filled from the
 * property table on first use and edited separately from then on.
 */
#include "engine/dataflow/manipulator.h"

#include <algorithm>

#include "engine/dataflow/detail/names.h"

namespace corvane::dataflow {

Manipulator::Manipulator(std::string name) : SimpleDataSource(std::move(name)) {}

// Call with inPortMutex_ held and drop the reference before releasing it. getPropertyTable() is
// virtual, so the first call copies the names of the actual class's table; later edits change only
// this object's copy.
std::vector<std::string>& Manipulator::inPortNames() const {
  if (!inPortNames_) inPortNames_ = getPropertyTable().inPortNames();
  return *inPortNames_;
}

std::vector<std::string> Manipulator::getInPortNames() const {
  std::lock_guard lock(inPortMutex_);
  // The return value is a copy made under the lock, so callers can walk it while others add or
  // remove names.
  return inPortNames();
}

void Manipulator::addInPortName(const std::string& name) {
  std::lock_guard lock(inPortMutex_);
  std::vector<std::string>& names = inPortNames();
  // Names compare exactly here, so "ValueInput" can be added beside "valueInput", although
  // getStaticLocationFor() maps both to location 0.
  if (std::find(names.begin(), names.end(), name) != names.end()) {
    throw BadParameterException("Inport " + name + " already exists.");
  }
  names.push_back(name);
}

void Manipulator::removeInPortName(const std::string& name) {
  std::lock_guard lock(inPortMutex_);
  std::vector<std::string>& names = inPortNames();
  auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) throw BadParameterException("Inport " + name + " does NOT exist.");
  names.erase(found);
}

void Manipulator::valueInput(const ValueChangedEvent& event) {
  setValueObjectInternal(event.getValueObject());
}

std::optional<int32_t> Manipulator::getStaticLocationFor(std::string_view inPortName) const {
  if (detail::equalsIgnoreCase(inPortName, "valueInput")) return VALUE_INPUT_LOCATION;
  return std::nullopt;
}

void Manipulator::valueChanged(int32_t location, const ValueChangedEvent& event) {
  if (location != VALUE_INPUT_LOCATION) return SimpleDataSource::valueChanged(location, event);
  valueInput(event);
}

// The location is ignored: each one asks for good quality unless a subclass overrides this, as
// SimpleManipulator does for location 0.
int32_t Manipulator::getDefaultQualityForLocation(int32_t) const {
  return ValueObjectInterface::QUALITY_GOOD;
}

const PropertyTable& Manipulator::getPropertyTable() const {
  // Built once and shared by the instances; a subclass with more in-ports overrides this method to
  // return its own table.
  static const PropertyTable table = PropertyTable().addInPort("valueInput", &Manipulator::valueInput);
  return table;
}

void Manipulator::setStringValue(const std::string& value) {
  setValueObjectInternal(std::make_shared<StringValueObject>(value));
}
void Manipulator::setLongValue(int64_t value) {
  setValueObjectInternal(std::make_shared<LongValueObject>(value));
}
// The named factories keep the narrow type code, which the int64_t constructor would replace with
// 'J'.
void Manipulator::setIntValue(int32_t value) { setValueObjectInternal(LongValueObject::ofInt(value)); }
void Manipulator::setShortValue(int16_t value) { setValueObjectInternal(LongValueObject::ofShort(value)); }
void Manipulator::setByteValue(int8_t value) { setValueObjectInternal(LongValueObject::ofByte(value)); }
void Manipulator::setBooleanValue(bool value) {
  setValueObjectInternal(LongValueObject::ofBoolean(value));
}
void Manipulator::setDoubleValue(double value) {
  setValueObjectInternal(std::make_shared<DoubleValueObject>(value));
}
void Manipulator::setFloatValue(float value) { setValueObjectInternal(DoubleValueObject::ofFloat(value)); }

int32_t SimpleManipulator::getDefaultQualityForLocation(int32_t location) const {
  // The worst quality as the threshold lets values of any quality through; other locations keep
  // the inherited default.
  if (location == VALUE_INPUT_LOCATION) return ValueObjectInterface::QUALITY_WORST;
  return Manipulator::getDefaultQualityForLocation(location);
}

}  // namespace corvane::dataflow
