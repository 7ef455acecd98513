// PublishBean is the base of every bean: a manipulator whose named child data sources carry the
// values it publishes (items of SECS messages, model values). It takes a value of its own only
// when the value's quality is usable; values it publishes get at least its current quality
// setting. Owned by its controller's container (std::shared_ptr); publishing may come from the
// dispatch threads while the application reads the outputs on others.
#pragma once

#include <atomic>
#include <string>

#include "engine/dataflow/manipulator.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::runtime {

class PublishBean : public dataflow::Manipulator {
 public:
  explicit PublishBean(std::string name = "");

  std::string getClassName() const override { return "PublishBean"; }

  // True unless the engine property "corvane.deployOPC" starts with "0", "f" or "n".
  static bool deploymentMode();

  // Publishes an item under `name` by the item rules (zero-length items only in deployment
  // mode, "{name}_array" beside numeric arrays, bytes as text, lists as arrays).
  void publish(const std::string& name, const secs::SecsFormat& item, bool doPublish = true);
  // Where a published value lands; the plain bean raises its quality to the current setting.
  // Failures are logged.
  virtual void publishValue(const std::string& name, dataflow::ValueObjectPtr value);

  int32_t getCurrentQualitySetting() const { return currentQualitySetting_.load(); }
  void setCurrentQualitySetting(int32_t code) { currentQualitySetting_.store(code); }

  // Values of quality 1600 or worse are dropped silently.
  void setValueObject(dataflow::ValueObjectPtr value) override;

 protected:
  // Sets `value` on the writable output `name`; false (logged) when there is none.
  bool setOnOutput(const std::string& name, dataflow::ValueObjectPtr value);
  // Creates the writable output `name` unless it exists; answers it.
  std::shared_ptr<dataflow::DataSource> ensureOutput(const std::string& name);

 private:
  std::atomic<int32_t> currentQualitySetting_{2200};
};

}  // namespace corvane::runtime
