// The shapes of the equipment's answers to characterization: the lists of status variables,
// data variables and constants (S1F12, S1F22, S2F30), a single value (S1F4, S2F14), the alarm
// lists (S5F6, S5F8), the event list (S1F24) and the event reports (S6F16, S6F18). Each reader
// takes a reply body and answers what it holds, in reply order; a body that is not the list the
// reply must be throws CharacterizationError, an element of another shape is skipped with a log
// line. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/secs/secs_format_interface.h"

namespace corvane::characterization {

// Why a characterization ended without installing a model; the old model stays.
class CharacterizationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An id item: one integer of a signed or unsigned kind.
std::optional<std::int64_t> idOf(const secs::SecsFormatPtr& item);

// A variable or constant as a list names it: its id item and its name.
struct ListedVariable {
  secs::SecsFormatPtr id;
  std::int64_t idValue = 0;
  std::string name;
};
// `width` is the size of each element: 3 for S1F12 and S1F22, 6 for S2F30.
std::vector<ListedVariable> listedVariables(const secs::SecsFormatPtr& body, std::size_t width, const char* reply);

// The one value of an S1F4 or S2F14 that asked for one, or nothing for another shape.
secs::SecsFormatPtr singleValue(const secs::SecsFormatPtr& body);

struct ListedAlarm {
  std::uint8_t alcd = 0;
  secs::SecsFormatPtr id;
  std::int64_t idValue = 0;
  std::string text;
};
// Elements (ALCD, ALID, ALTX) of S5F6 or S5F8.
std::vector<ListedAlarm> listedAlarms(const secs::SecsFormatPtr& body, const char* reply);

struct ListedEvent {
  secs::SecsFormatPtr id;
  std::int64_t idValue = 0;
  std::string name;
};
// Elements (CEID, name, VIDs) of S1F24.
std::vector<ListedEvent> listedEvents(const secs::SecsFormatPtr& body);

// The id formats one event report (S6F16: DATAID, CEID, reports of RPTID and values) shows.
struct ReportFormats {
  int dataId = 0;
  int ceid = 0;
  std::optional<int> rptid;
};
std::optional<ReportFormats> reportFormats(const secs::SecsFormatPtr& body);

// One report of an annotated event report (S6F18: DATAID, CEID, reports of RPTID and (VID,
// value) pairs): its id and the VIDs of its pairs.
struct AnnotatedReport {
  std::int64_t rptid = 0;
  int rptidFormat = 0;
  std::vector<std::int64_t> vids;
};
struct AnnotatedEvent {
  std::int64_t ceid = 0;
  std::vector<AnnotatedReport> reports;
};
std::optional<AnnotatedEvent> annotatedEvent(const secs::SecsFormatPtr& body);

// The CEIDs an "EventsEnabled" value lists; nothing when the value is no list of ids.
std::optional<std::vector<secs::SecsFormatPtr>> listedIds(const secs::SecsFormatPtr& value);

}  // namespace corvane::characterization
