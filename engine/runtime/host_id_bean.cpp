#include "engine/runtime/host_id_bean.h"

#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/runtime/detail/tool_helpers.h"

namespace corvane::runtime {

void HostIDBean::registerValue(const std::string& name, const dataflow::ValueObjectPtr& value) {
  ensureOutput(name);
  if (deploymentMode()) setOnOutput(name, value);
}

void HostIDBean::publishValue(const std::string& name, dataflow::ValueObjectPtr value) {
  setOnOutput(name, std::move(value));
}

void HostIDBean::registerBadQuality(const std::string& name, int formatNumber) {
  dataflow::ValueObjectPtr zero;
  switch (formatNumber) {
    case 0:
      zero = std::make_shared<dataflow::ArrayValueObject>();
      break;
    case 10: case 11: case 30: case 31: case 32: case 34: case 50: case 51: case 52: case 54:
      zero = std::make_shared<dataflow::LongValueObject>(int64_t{0});
      break;
    case 40: case 44:
      zero = std::make_shared<dataflow::DoubleValueObject>(0.0);
      break;
    default:
      zero = std::make_shared<dataflow::StringValueObject>("");
      break;
  }
  zero->setQuality(dataflow::ValueObjectInterface::QUALITY_BAD);
  registerValue(name, zero);
}

std::string HostIDBean::getControllerName() const {
  const std::lock_guard lock(nameMutex_);
  return controllerName_;
}

void HostIDBean::setControllerName(const std::string& name) {
  const std::lock_guard lock(nameMutex_);
  controllerName_ = name;
}

std::shared_ptr<dataflow::DataSourceContainer> HostIDBean::getPublishedAccessorContainer() const {
  return detail::toolContainer(getControllerName());
}

}  // namespace corvane::runtime
