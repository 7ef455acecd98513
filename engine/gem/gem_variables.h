// The items of the GEM host model: variables, collection events and reports, alarms, limits and
// trace definitions, each a numeric SECS id with a name. Items are plain values held by their
// model (GemHostModel) and copied freely; they are not synchronised, so the model's owner guards
// them (GemHostModelHolder). A variable's current value is a shared SECS item that is replaced
// whole, never changed in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/secs/secs_format_interface.h"

namespace corvane::gem {

// What a GemReportVariable stands for; the same class serves events and reports.
enum class VariableType { UNKNOWN, CEID, RPTID };

std::string_view to_string(VariableType type) noexcept;

class GemVariable {
 public:
  virtual ~GemVariable() = default;

  const std::string& getName() const noexcept { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  std::int64_t getId() const noexcept { return id_; }
  void setId(std::int64_t id) noexcept { id_ = id; }

  // The name of the item's data source: a prefix, a point and the name as it stands.
  virtual std::string getDataSourceName() const = 0;

  // Items are equal when they are of one class with the same id and name.
  bool operator==(const GemVariable& other) const noexcept;

 protected:
  GemVariable() = default;
  GemVariable(std::string name, std::int64_t id) : name_(std::move(name)), id_(id) {}
  GemVariable(const GemVariable&) = default;
  GemVariable& operator=(const GemVariable&) = default;
  GemVariable(GemVariable&&) = default;
  GemVariable& operator=(GemVariable&&) = default;

 private:
  std::string name_;
  std::int64_t id_ = -1;
};

// The value types that name no format but have a meaning: a variable read without one, and one
// that characterization has not yet seen a value of. Both stand for ASCII.
inline constexpr std::int32_t kBlankValueType = 2;
inline constexpr std::int32_t kUnseenValueType = 99;

// A status variable, data variable or equipment constant.
class GemValueVariable final : public GemVariable {
 public:
  GemValueVariable() = default;
  GemValueVariable(std::string name, std::int64_t id, std::int32_t vidType, std::int32_t valueType)
      : GemVariable(std::move(name), id), vidType_(vidType), valueType_(valueType) {}

  // 1 equipment constant, 2 status variable, 3 data variable, -1 not set.
  std::int32_t getVidType() const noexcept { return vidType_; }
  void setVidType(std::int32_t vidType) noexcept { vidType_ = vidType; }
  // The format number of the values; a number without an item class stands for ASCII.
  std::int32_t getValueType() const noexcept { return valueType_; }
  void setValueType(std::int32_t valueType) noexcept { valueType_ = valueType; }
  // The last value received, or null before the model is installed.
  const secs::SecsFormatPtr& getCurrentValue() const noexcept { return currentValue_; }
  void setCurrentValue(secs::SecsFormatPtr value) noexcept { currentValue_ = std::move(value); }

  std::string getDataSourceName() const override { return "VID." + getName(); }

 private:
  std::int32_t vidType_ = -1;
  std::int32_t valueType_ = kBlankValueType;
  secs::SecsFormatPtr currentValue_;
};

// A collection event (its RPTIDs) or a report (its VIDs), told apart by the variable type.
class GemReportVariable final : public GemVariable {
 public:
  GemReportVariable() = default;
  GemReportVariable(std::string name, std::int64_t id, std::vector<std::int64_t> associatedIDs,
                    VariableType variableType, bool configured)
      : GemVariable(std::move(name), id),
        associatedIDs_(std::move(associatedIDs)),
        variableType_(variableType),
        configured_(configured) {}

  // An event's RPTIDs in link order, or a report's VIDs in report order.
  const std::vector<std::int64_t>& getAssociatedIDs() const noexcept { return associatedIDs_; }
  void setAssociatedIDs(std::vector<std::int64_t> ids) { associatedIDs_ = std::move(ids); }
  // Removes the first occurrence of `id`; false when the list does not hold it.
  bool removeAssociatedID(std::int64_t id);

  VariableType getVariableType() const noexcept { return variableType_; }
  void setVariableType(VariableType type) noexcept { variableType_ = type; }
  // The item exists on the equipment already and the start-up leaves it alone.
  bool isConfigured() const noexcept { return configured_; }
  void setConfigured(bool configured) noexcept { configured_ = configured; }
  bool isSort() const noexcept { return sort_; }
  void setSort(bool sort) noexcept { sort_ = sort; }

  // "CEID." + name for an event; anything else is named like a report.
  std::string getDataSourceName() const override;

 private:
  std::vector<std::int64_t> associatedIDs_;
  VariableType variableType_ = VariableType::UNKNOWN;
  bool configured_ = false;
  bool sort_ = false;
};

class GemAlarmVariable final : public GemVariable {
 public:
  GemAlarmVariable() = default;
  GemAlarmVariable(std::string name, std::int64_t id, bool enabled)
      : GemVariable(std::move(name), id), enabled_(enabled) {}

  bool isSet() const noexcept { return set_; }
  void setSet(bool set) noexcept { set_ = set; }
  // Whether the start-up enables (true) or disables (false) the alarm on the equipment.
  bool isEnabled() const noexcept { return enabled_; }
  void setEnabled(bool enabled) noexcept { enabled_ = enabled; }
  std::int32_t getAlcd() const noexcept { return alcd_; }
  void setAlcd(std::int32_t alcd) noexcept { alcd_ = alcd; }

  std::string getDataSourceName() const override { return "ALID." + getName(); }

 private:
  bool set_ = false;
  bool enabled_ = false;
  std::int32_t alcd_ = 6;
};

// A limit: carried in the model, never used by the host.
class GemLimitVariable final : public GemVariable {
 public:
  double getLowerDB() const noexcept { return lowerDB_; }
  void setLowerDB(double value) noexcept { lowerDB_ = value; }
  double getUpperDB() const noexcept { return upperDB_; }
  void setUpperDB(double value) noexcept { upperDB_ = value; }
  // The VID the limit watches.
  std::int64_t getVariable() const noexcept { return variable_; }
  void setVariable(std::int64_t vid) noexcept { variable_ = vid; }

  std::string getDataSourceName() const override { return "LIMITID." + getName(); }

 private:
  double lowerDB_ = -1.0;
  double upperDB_ = -1.0;
  std::int64_t variable_ = -1;
};

// A trace definition; the id is the TRID.
class GemTraceVariable final : public GemVariable {
 public:
  GemTraceVariable() = default;
  GemTraceVariable(std::string name, std::int64_t trid, std::vector<std::int64_t> vids,
                   std::int64_t startCeid, std::int64_t endCeid, std::int32_t totalSamples,
                   double sampleInterval)
      : GemVariable(std::move(name), trid),
        startCeid_(startCeid),
        endCeid_(endCeid),
        totalSamples_(totalSamples),
        sampleInterval_(sampleInterval),
        vids_(std::move(vids)) {}

  // The events that start and stop the trace; -1 for none.
  std::int64_t getStartCeid() const noexcept { return startCeid_; }
  void setStartCeid(std::int64_t ceid) noexcept { startCeid_ = ceid; }
  std::int64_t getEndCeid() const noexcept { return endCeid_; }
  void setEndCeid(std::int64_t ceid) noexcept { endCeid_ = ceid; }
  // TOTSMP.
  std::int32_t getTotalSamples() const noexcept { return totalSamples_; }
  void setTotalSamples(std::int32_t count) noexcept { totalSamples_ = count; }
  // The sample period in seconds.
  double getSampleInterval() const noexcept { return sampleInterval_; }
  void setSampleInterval(double seconds) noexcept { sampleInterval_ = seconds; }
  const std::vector<std::int64_t>& getVids() const noexcept { return vids_; }
  void setVids(std::vector<std::int64_t> vids) { vids_ = std::move(vids); }

  std::string getDataSourceName() const override { return "TRID." + getName(); }

 private:
  std::int64_t startCeid_ = -1;
  std::int64_t endCeid_ = -1;
  std::int32_t totalSamples_ = 1000;
  double sampleInterval_ = 0.5;
  std::vector<std::int64_t> vids_;
};

}  // namespace corvane::gem
