// HostIDBean is the bean named "Variables" that holds one data source per item of the GEM host
// model, so that every variable, event, report and alarm value can become a topic. The GEM host
// controller owns it and registers and publishes its data sources; the dispatch threads publish
// while the application reads. Publishing leaves a value's quality as it is.
#pragma once

#include <string>

#include "engine/dataflow/data_source_container.h"
#include "engine/runtime/publish_bean.h"

namespace corvane::runtime {

class HostIDBean : public PublishBean {
 public:
  // Only the model items are outputs; the bean's own value is none.
  explicit HostIDBean(std::string name = "Variables") : PublishBean(std::move(name)) {
    removeDataSource(std::string(PRIMARY_OUT_PORT));
  }

  std::string getClassName() const override { return "HostIDBean"; }

  // Creates the data source `name` when there is none; in deployment mode sets `value` on it.
  void registerValue(const std::string& name, const dataflow::ValueObjectPtr& value);
  // Sets `value` on `name` as it is; failures are logged.
  void publishValue(const std::string& name, dataflow::ValueObjectPtr value) override;
  // Registers `name` with the zero value of a format number, of quality 2000: an empty array
  // for a list, integer 0 for binary, boolean and the integer formats, 0.0 for the floating
  // formats, the empty text for every other number.
  void registerBadQuality(const std::string& name, int formatNumber);

  std::string getControllerName() const;
  void setControllerName(const std::string& name);
  // The container named after the controller, made when missing.
  std::shared_ptr<dataflow::DataSourceContainer> getPublishedAccessorContainer() const;

 private:
  mutable std::mutex nameMutex_;
  std::string controllerName_;
};

}  // namespace corvane::runtime
