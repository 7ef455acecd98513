// The GEM host model: the host's picture of one piece of equipment (its variables, events,
// reports, alarms, limits and trace definitions) and the SECS-II formats in which each kind of id
// is sent. A model is a plain value: copies are independent, and one model must not be used by
// two threads at once. The controller's current model lives in a GemHostModelHolder, which
// serialises every access to it.
//
// Every list starts absent (and is then left out of the JSON form) and is created empty by its
// first non-const getter or add operation. References and pointers handed out stay valid until
// their list next changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gem/gem_variables.h"

namespace corvane::gem {

// The format number every id kind has until told otherwise (U4).
inline constexpr std::int32_t kDefaultIdFormat = 54;

// The part of the model that alarms, events, reports and limits make up.
class GemToolModelSnapshot {
 public:
  std::vector<GemAlarmVariable>& getAlids() { return live(alids_); }
  std::vector<GemReportVariable>& getCeids() { return live(ceids_); }
  std::vector<GemReportVariable>& getRptids() { return live(rptids_); }
  std::vector<GemLimitVariable>& getLimitids() { return live(limitids_); }
  // The lists as they stand, absent until first touched.
  const std::optional<std::vector<GemAlarmVariable>>& alids() const noexcept { return alids_; }
  const std::optional<std::vector<GemReportVariable>>& ceids() const noexcept { return ceids_; }
  const std::optional<std::vector<GemReportVariable>>& rptids() const noexcept { return rptids_; }
  const std::optional<std::vector<GemLimitVariable>>& limitids() const noexcept { return limitids_; }

  // Replaces every report with that id by a new report (type RPTID) of these VIDs.
  GemReportVariable& addReport(std::string name, std::int64_t id, std::vector<std::int64_t> vids,
                               bool configured);
  // Replaces every event with that id by a new event (type CEID) linked to these RPTIDs.
  GemReportVariable& addCeid(std::string name, std::int64_t id, std::vector<std::int64_t> rptids,
                             bool configured);
  // Remove every item with the id; references to it elsewhere stay.
  void removeRPTID(std::int64_t id);
  void removeCEID(std::int64_t id);
  // The first item with the id, or null.
  const GemReportVariable* getRPTID(std::int64_t id) const;
  GemReportVariable* getRPTID(std::int64_t id);
  const GemReportVariable* getCEID(std::int64_t id) const;
  GemReportVariable* getCEID(std::int64_t id);
  // The first event of exactly that name (case counts), or null.
  const GemReportVariable* getCEID(std::string_view name) const;
  GemReportVariable* getCEID(std::string_view name);

  // Appends an enabled alarm that is not set, with ALCD 6; duplicates are not checked.
  GemAlarmVariable& addAlarm(std::string name, std::int64_t id);
  void removeAlarm(std::int64_t id);
  const GemAlarmVariable* getALID(std::int64_t id) const;
  GemAlarmVariable* getALID(std::int64_t id);

 protected:
  template <class Item>
  static std::vector<Item>& live(std::optional<std::vector<Item>>& list) {
    if (!list) list.emplace();
    return *list;
  }

 private:
  std::optional<std::vector<GemAlarmVariable>> alids_;
  std::optional<std::vector<GemReportVariable>> ceids_;
  std::optional<std::vector<GemReportVariable>> rptids_;
  std::optional<std::vector<GemLimitVariable>> limitids_;
};

class GemHostModel : public GemToolModelSnapshot {
 public:
  std::int32_t getCeidSecsFormat() const noexcept { return ceidSecsFormat_; }
  void setCeidSecsFormat(std::int32_t format) noexcept { ceidSecsFormat_ = format; }
  std::int32_t getVidSecsFormat() const noexcept { return vidSecsFormat_; }
  void setVidSecsFormat(std::int32_t format) noexcept { vidSecsFormat_ = format; }
  std::int32_t getDataIdSecsFormat() const noexcept { return dataIdSecsFormat_; }
  void setDataIdSecsFormat(std::int32_t format) noexcept { dataIdSecsFormat_ = format; }
  std::int32_t getAlidSecsFormat() const noexcept { return alidSecsFormat_; }
  void setAlidSecsFormat(std::int32_t format) noexcept { alidSecsFormat_ = format; }
  std::int32_t getRptidSecsFormat() const noexcept { return rptidSecsFormat_; }
  void setRptidSecsFormat(std::int32_t format) noexcept { rptidSecsFormat_ = format; }
  std::int32_t getTridSecsFormat() const noexcept { return tridSecsFormat_; }
  void setTridSecsFormat(std::int32_t format) noexcept { tridSecsFormat_ = format; }
  std::int32_t getTotsmpSecsFormat() const noexcept { return totsmpSecsFormat_; }
  void setTotsmpSecsFormat(std::int32_t format) noexcept { totsmpSecsFormat_ = format; }
  // The start-up also enables every event on the equipment.
  bool isEnableAllEvents() const noexcept { return enableAllEvents_; }
  void setEnableAllEvents(bool enable) noexcept { enableAllEvents_ = enable; }

  std::vector<GemValueVariable>& getVids() { return live(vids_); }
  std::vector<GemTraceVariable>& getTrids() { return live(trids_); }
  const std::optional<std::vector<GemValueVariable>>& vids() const noexcept { return vids_; }
  const std::optional<std::vector<GemTraceVariable>>& trids() const noexcept { return trids_; }

  // Appends a variable; duplicates are not checked.
  GemValueVariable& addVID(std::string name, std::int64_t id, std::int32_t vidType,
                           std::int32_t valueType);
  // Removes every variable with the id, then the id's first occurrence in each report.
  void removeVID(std::int64_t id);
  const GemValueVariable* getVID(std::int64_t id) const;
  GemValueVariable* getVID(std::int64_t id);
  // The first variable whose name equals `name` ignoring case, as data sources are found.
  const GemValueVariable* getVID(std::string_view name) const;
  GemValueVariable* getVID(std::string_view name);

  // Appends a trace definition; duplicates are not checked.
  GemTraceVariable& addTRID(std::string name, std::int64_t trid, std::vector<std::int64_t> vids,
                            std::int64_t startCeid, std::int64_t endCeid, std::int32_t totalSamples,
                            double sampleInterval);
  void removeTRID(std::int64_t id);
  const GemTraceVariable* getTRID(std::int64_t id) const;
  GemTraceVariable* getTRID(std::int64_t id);
  const GemTraceVariable* getTRID(std::string_view name) const;
  GemTraceVariable* getTRID(std::string_view name);

  // "GEM Host Model VIDs:n CEIDs:n RPTIDs:n ALIDs:n TRIDs:n".
  std::string toString() const;

 private:
  std::int32_t ceidSecsFormat_ = kDefaultIdFormat;
  std::int32_t vidSecsFormat_ = kDefaultIdFormat;
  std::int32_t dataIdSecsFormat_ = kDefaultIdFormat;
  std::int32_t alidSecsFormat_ = kDefaultIdFormat;
  std::int32_t rptidSecsFormat_ = kDefaultIdFormat;
  std::int32_t tridSecsFormat_ = kDefaultIdFormat;
  std::int32_t totsmpSecsFormat_ = kDefaultIdFormat;
  bool enableAllEvents_ = false;
  std::optional<std::vector<GemValueVariable>> vids_;
  std::optional<std::vector<GemTraceVariable>> trids_;
};

}  // namespace corvane::gem
