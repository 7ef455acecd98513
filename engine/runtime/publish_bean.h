// PublishBean is the base of every bean: a manipulator whose named child data sources carry the
// values it publishes (items of SECS messages, model values). It takes a value of its own only
// when the value's quality is usable; values it publishes get at least its current quality
// setting. Owned by its controller's container (std::shared_ptr); publishing may come from the
// dispatch threads while the application reads the outputs on others.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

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
  // Sets a value on the output `name` as publishValue does.
  void publish(const std::string& name, dataflow::ValueObjectPtr value) { publishValue(name, std::move(value)); }
  // Plain values, wrapped and published as above: integers and booleans as integer value
  // objects, floating values as doubles, text as text, bytes as the text a binary item gives.
  void publish(const std::string& name, std::string_view text);
  // Without it a string literal would pick the boolean overload.
  void publish(const std::string& name, const char* text) { publish(name, std::string_view(text)); }
  void publish(const std::string& name, std::span<const std::uint8_t> bytes);
  void publish(const std::string& name, bool flag) { publishWhole(name, flag ? 1 : 0); }
  // An unsigned 64-bit number has no integer value object that holds it whole.
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool> && (std::is_signed_v<Integer> || sizeof(Integer) < 8))
  void publish(const std::string& name, Integer number) {
    publishWhole(name, static_cast<std::int64_t>(number));
  }
  template <std::floating_point Real>
  void publish(const std::string& name, Real number) {
    publishReal(name, static_cast<double>(number));
  }
  // Where a published value lands; the plain bean raises its quality to the current setting.
  // Failures are logged.
  virtual void publishValue(const std::string& name, dataflow::ValueObjectPtr value);

  int32_t getCurrentQualitySetting() const { return currentQualitySetting_.load(); }
  void setCurrentQualitySetting(int32_t code) { currentQualitySetting_.store(code); }

  // Values of quality 1600 or worse are dropped silently.
  void setValueObject(dataflow::ValueObjectPtr value) override;

 protected:
  // Sets `value` on the writable output `name`; false (logged) when there is none.
  [[nodiscard]] bool setOnOutput(const std::string& name, dataflow::ValueObjectPtr value);
  // Creates the writable output `name` unless it exists; answers it.
  std::shared_ptr<dataflow::DataSource> ensureOutput(const std::string& name);

 private:
  void publishWhole(const std::string& name, std::int64_t number);
  void publishReal(const std::string& name, double number);

  std::atomic<int32_t> currentQualitySetting_{2200};
};

}  // namespace corvane::runtime
