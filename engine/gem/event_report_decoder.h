// EventReportDecoder reads collection-event reports (S6F11, and the S6F16 replies to an event
// report request) against the GEM host model: it tells whether a message decodes completely,
// and publishes one by storing each value in the model, learning the id formats the equipment
// used and handing every data-source write and notification, in order, to a ReportSink. A
// report that the model cannot decode but whose outer shape is an event report is taken as an
// unnamed event. The decoder refers to the model holder and the sink it is given, which must
// outlive it. It keeps only the last body it read against the model, so that the check, the wire
// log's description and the publication of one message read it once; a body or model other than
// those read is read afresh. The receiving thread and a checking thread may use one decoder at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem {

// How the decoder takes a message.
enum class EventReportMatch {
  DECODED,  // every linked report matched its definition: the event bean's message
  UNNAMED,  // only the outer shape fits (DATAID, CEID and a list): the fallback bean's message
  NONE,     // no event report
};

std::string_view to_string(EventReportMatch match) noexcept;

// What publishing did, for the event bean's own outputs (its JSON value, "LastEvent" and
// "LastEventName"), which a DECODED event sets.
struct EventPublication {
  EventReportMatch match = EventReportMatch::NONE;
  std::int64_t ceid = -1;
  std::string eventName;
  std::string json;
};

class EventReportDecoder {
 public:
  EventReportDecoder(GemHostModelHolder& model, ReportSink& sink);

  // The check: how the message would be taken. Nothing changes; when `log` is set the reason a
  // message does not decode completely is logged.
  [[nodiscard]] EventReportMatch check(secs::SecsMsg& message, bool log) const;
  // A DECODED event in words for the wire log; absent for any other match.
  std::optional<std::string> describe(secs::SecsMsg& message) const;

  // Decodes the message (or takes the check's reading of it) and publishes it. DECODED: the values are stored in the model,
  // the formats of DATAID, CEID and RPTID learnt, and per report every value ("VID." + name),
  // the report listeners, the report's ".database" and JSON text ("RPTID." + name) are
  // published, then the event listeners and the event's JSON text ("CEID." + name). UNNAMED:
  // the event listeners hear of an event named "Unnamed CEID " + CEID without reports; when
  // the model holds no event of that CEID its JSON text also goes to "CEID." + the CEID in
  // decimal (the sink makes that data source). Nothing is learnt from a message that does not
  // decode completely.
  EventPublication publish(secs::SecsMsg& message);

 private:
  struct Reading;
  // The reading of `body` against the current model: the kept one when it is of that body and
  // model; a new one is kept when `keep` is set. The wire log's description does not keep it: the
  // log describes through a decoder of its own, which nothing would ever take a reading from, so
  // it would hold the last event described, however large, until the next one. The taking form
  // hands the reading over, for a publication that changes it.
  std::shared_ptr<const Reading> readingOf(const secs::SecsFormatPtr& body, bool keep) const;
  std::shared_ptr<Reading> takeReadingOf(const secs::SecsFormatPtr& body);

  struct LastReading;

  GemHostModelHolder& model_;
  ReportSink& sink_;
  // Shared by copies, which read the same model for the same sink.
  std::shared_ptr<LastReading> last_;
};

}  // namespace corvane::gem
