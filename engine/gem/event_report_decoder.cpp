/*
 * Turns a received event body into a copy of the model's event with its reports and values, then
 * stores and publishes it. Decoding runs inside the holder's read lock and yields an Outcome; a
 * Reading ties that Outcome to its body and the model generation it was made at. One Reading is
 * kept under a mutex of its own, so a check and the publication after it share the work.
 * Publishing takes the Reading out of that slot, asks the sink for the event's data source, stores
 * the values in the model and only then calls the sink, outside the model's lock.
 */
#include "engine/gem/event_report_decoder.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/gem/detail/decoded_text.h"
#include "engine/gem/detail/received_items.h"
#include "engine/gem/detail/report_publisher.h"
#include "engine/secs/json_encode_decode.h"

namespace corvane::gem {
namespace {

using detail::beanLogger;
using detail::DecodedReport;
using detail::DecodedValue;
using detail::jsonVariable;
using secs::SecsFormatPtr;

struct DecodedEvent {
  GemReportVariable event;  // a copy of the model's event
  std::int32_t dataIdFormat = kDefaultIdFormat;
  std::int32_t ceidFormat = kDefaultIdFormat;
  std::vector<DecodedReport> reports;
};

// The result of reading a body against the model: the decoded event, or why it is none.
struct Outcome {
  EventReportMatch match = EventReportMatch::NONE;
  // Stays -1 for NONE, as it is read only once the outer shape has been accepted.
  std::int64_t ceid = -1;
  // Separates two kinds of UNNAMED: false when the model lacks the CEID, so its text is still
  // published; true when a report or the data source failed, so only the listeners hear of it.
  bool ceidKnown = false;
  // Set exactly when match is DECODED; whatever clears one must change the other.
  std::optional<DecodedEvent> event;
  std::string failure;
};

// Dereferences the item, so it is called only on items that isIdItem has accepted.
std::int32_t formatOf(const SecsFormatPtr& item) { return secs::formatNumber(item->formatCode()); }

Outcome failed(EventReportMatch match, std::string failure) {
  Outcome outcome;
  outcome.match = match;
  outcome.failure = std::move(failure);
  return outcome;
}

// Reads the reports the event links, in link order, from the received reports.
std::optional<std::string> decodeReports(const GemHostModel& model,
                                         const std::vector<SecsFormatPtr>& received, DecodedEvent& decoded) {
  // Counts received reports apart from linked ones, because a linked report without variables uses
  // up none. With links 10, 11, 12 and no variables in 11, report 12 is read from received[1].
  std::size_t next = 0;
  for (const std::int64_t rptid : decoded.event.getAssociatedIDs()) {
    const GemReportVariable* report = model.getRPTID(rptid);
    if (report == nullptr) return "Unknown RPTID " + std::to_string(rptid);
    const std::vector<std::int64_t>& vids = report->getAssociatedIDs();
    // A report without variables is never sent by the equipment.
    if (vids.empty()) continue;
    // When the received list runs out before the links do, this is absent and the event fails at
    // "ReportData".
    const auto reportData = next < received.size() ? detail::listElements(received[next]) : std::nullopt;
    if (!reportData || reportData->empty()) return detail::noMatchAt("ReportData");
    const SecsFormatPtr& receivedId = reportData->front();
    if (!detail::isIdItem(receivedId)) return detail::noMatchAt("RPTID");
    // Order counts, not just membership: links 10, 20 received as 20, 10 fail at once with "RPTID
    // mismatch at 20".
    if (receivedId->getLongValue() != rptid)
      return "RPTID mismatch at " + std::to_string(receivedId->getLongValue());
    // Values carry no VID of their own and belong to the VIDs by position, so the counts must
    // agree: three VIDs with two values fail.
    const auto values = reportData->size() > 1 ? detail::listElements((*reportData)[1]) : std::nullopt;
    if (!values || values->size() != vids.size())
      return "RPTID values length mismatch at " + std::to_string(rptid);
    // The reference stays good because nothing is added to the vector before the values are in. A
    // failure leaves this report partly filled, which does no harm since decode then drops the
    // whole event.
    DecodedReport& out = decoded.reports.emplace_back(DecodedReport{*report, formatOf(receivedId), {}});
    if (auto failure = detail::decodeValues(model, vids, *values, out.values)) return failure;
    ++next;
  }
  // Reports beyond those the event links are not ours to read.
  return std::nullopt;
}

// Looks at the outer shape first and the model second: a failure of shape is NONE, a failure
// against the model UNNAMED.
Outcome decode(const SecsFormatPtr& body, const GemHostModel& model) {
  const auto top = detail::listElements(body);
  if (!top || top->empty() || !detail::isIdItem((*top)[0]))
    return failed(EventReportMatch::NONE, detail::noMatchAt("DataID"));
  if (top->size() < 2 || !detail::isIdItem((*top)[1]))
    return failed(EventReportMatch::NONE, detail::noMatchAt("CEID"));
  const auto received = top->size() > 2 ? detail::listElements((*top)[2]) : std::nullopt;
  if (!received) return failed(EventReportMatch::NONE, detail::noMatchAt("unnamed11"));

  // Begins as UNNAMED, so the early returns below need only add their reason.
  Outcome outcome = failed(EventReportMatch::UNNAMED, {});
  outcome.ceid = (*top)[1]->getLongValue();
  const GemReportVariable* event = model.getCEID(outcome.ceid);
  if (event == nullptr) {
    outcome.failure = "Unknown CEID " + std::to_string(outcome.ceid);
    return outcome;
  }
  outcome.ceidKnown = true;
  // Copies the event, since the model's pointer may go stale once the lock is released and the
  // outcome lives on.
  DecodedEvent decoded{*event, formatOf((*top)[0]), formatOf((*top)[1]), {}};
  if (auto failure = decodeReports(model, *received, decoded)) {
    outcome.failure = std::move(*failure);
    return outcome;
  }
  outcome.match = EventReportMatch::DECODED;
  outcome.event = std::move(decoded);
  return outcome;
}

// The sink's part of the check, asked outside the model's lock and at every use of a reading:
// the event's data source may come or go while the model stays.
void checkDataSource(Outcome& outcome, const ReportSink& sink) {
  if (outcome.event && !sink.hasDataSource(outcome.event->event.getDataSourceName())) {
    outcome.match = EventReportMatch::UNNAMED;
    // ceidKnown stays true, so publishUnnamed will notify the listeners but write no text.
    outcome.event.reset();
    outcome.failure = detail::noMatchAt("CEID");
  }
}

// Stores the values and the learnt formats in the model, and gives each decoded variable the
// value it received.
void store(GemHostModelHolder& holder, DecodedEvent& event) {
  // A single update covers the whole event, so no reader of the model sees half of its values. It
  // also raises the generation, which outdates any reading made before.
  holder.update([&event](GemHostModel& model) {
    model.setDataIdSecsFormat(event.dataIdFormat);
    model.setCeidSecsFormat(event.ceidFormat);
    for (DecodedReport& report : event.reports) {
      // If the reports differ in format the last one stands; an event without reports leaves the
      // format as it was.
      model.setRptidSecsFormat(report.rptidFormat);
      detail::storeValues(model, report.values);
    }
  });
}

// Serves one message: its reports and the event's text are published with the same receive time.
class EventPublisher {
 public:
  EventPublisher(ReportSink& sink, dataflow::Date receiveTime)
      : sink_(sink), reports_(sink, receiveTime, dataflow::NTPDate::toString(receiveTime)) {}

  EventPublication publish(const DecodedEvent& decoded) {
    const GemReportVariable& event = decoded.event;
    std::vector<ReportValues> reports;
    // The results are collected because the event listeners, called after all reports are out,
    // receive them together.
    for (const DecodedReport& report : decoded.reports) {
      reports.push_back(reports_.publishReport(report, ReportEvent{event.getId(), event.getName()}));
    }
    notifyEvent(event, reports);

    EventPublication publication{
        EventReportMatch::DECODED, event.getId(), event.getName(),
        secs::JSONEncodeDecode::eventMessageToJSON(eventJson(decoded), reports_.timestamp())};
    const std::string dataSource = event.getDataSourceName();
    detail::attempt(dataSource, [&] { sink_.writeText(dataSource, publication.json); });
    return publication;
  }

  EventPublication publishUnnamed(const Outcome& outcome) {
    GemReportVariable event("Unnamed CEID " + std::to_string(outcome.ceid), outcome.ceid, {},
                            VariableType::CEID, false);
    notifyEvent(event, {});
    // The text stays empty for a CEID the model knows.
    EventPublication publication{EventReportMatch::UNNAMED, outcome.ceid, event.getName(), {}};
    if (!outcome.ceidKnown) {
      // An event the model does not hold (all events enabled, say) still reaches the topics,
      // under its id.
      publication.json = secs::JSONEncodeDecode::eventMessageToJSON(
          secs::JsonEvent{event.getName(), std::to_string(outcome.ceid), {}}, reports_.timestamp());
      const std::string dataSource = "CEID." + std::to_string(outcome.ceid);
      detail::attempt(dataSource, [&] { sink_.writeText(dataSource, publication.json); });
    }
    return publication;
  }

 private:
  void notifyEvent(const GemReportVariable& event, const std::vector<ReportValues>& reports) {
    detail::attempt("event listeners", [&] { sink_.eventReceived(event, reports); });
  }

  // A variable in two reports of one event shows, in the event's text, the later value: the
  // value the model holds once the whole event is stored.
  static secs::JsonEvent eventJson(const DecodedEvent& decoded) {
    // Filled completely before any report is written, hence the two passes. If VID 5 is 1 in the
    // first report and 2 in the second, both show 2.
    std::map<std::int64_t, SecsFormatPtr> latest;
    for (const DecodedReport& report : decoded.reports) {
      for (const DecodedValue& value : report.values) latest[value.variable.getId()] = value.item;
    }
    secs::JsonEvent json{decoded.event.getName(), std::to_string(decoded.event.getId()), {}};
    for (const DecodedReport& report : decoded.reports) {
      secs::JsonReport& out = json.reports.emplace_back(
          secs::JsonReport{report.report.getName(), std::to_string(report.report.getId()), {}});
      for (const DecodedValue& value : report.values) {
        out.variables.push_back(jsonVariable(value.variable, latest[value.variable.getId()]));
      }
    }
    return json;
  }

  ReportSink& sink_;
  detail::ReportPublisher reports_;
};

}  // namespace

struct EventReportDecoder::Reading {
  secs::SecsFormatPtr body;  // held, so that no other body can come to have its address
  // The model generation the outcome was decoded at; the reading may be reused only while the
  // holder still reports it.
  std::uint64_t generation = 0;
  // Not changed while the reading is kept; publish alters it only after taking the reading over.
  Outcome outcome;
};

// The mutex guards the pointer alone. The Reading behind it can be used without the lock because
// nobody changes it while it is shared.
struct EventReportDecoder::LastReading {
  std::mutex mutex;
  std::shared_ptr<Reading> reading;
};

EventReportDecoder::EventReportDecoder(GemHostModelHolder& model, ReportSink& sink)
    : model_(model), sink_(sink), last_(std::make_shared<LastReading>()) {}

std::shared_ptr<const EventReportDecoder::Reading> EventReportDecoder::readingOf(const SecsFormatPtr& body, bool keep) const {
  if (body) {
    // Asked before the slot's mutex is taken, so the two locks are never held together.
    const std::uint64_t current = model_.generation();
    const std::lock_guard lock(last_->mutex);
    const auto& kept = last_->reading;
    // Compares the body by address, not by content.
    if (kept && kept->body == body && kept->generation == current) return kept;
  }
  auto reading = std::make_shared<Reading>();
  reading->body = body;
  // The generation is fetched under the same lock as the decoding, so the two match even if
  // another thread updated the model since the test above.
  reading->outcome = model_.read([&body](const GemHostModel& model) { return decode(body, model); }, reading->generation);
  if (body && keep) {
    const std::lock_guard lock(last_->mutex);
    last_->reading = reading;
  }
  return reading;
}

std::shared_ptr<EventReportDecoder::Reading> EventReportDecoder::takeReadingOf(const SecsFormatPtr& body) {
  std::shared_ptr<const Reading> reading = readingOf(body, true);
  {
    const std::lock_guard lock(last_->mutex);
    // Another thread may have put a different reading in the slot meanwhile; that one is left
    // alone.
    if (last_->reading == reading) last_->reading.reset();
  }
  // Nobody can reach a reading no longer kept, so when this is the last handle it is ours to
  // change; otherwise a checking thread still reads it and the publication gets a copy.
  if (reading.use_count() == 1) return std::const_pointer_cast<Reading>(reading);
  // The copy lets publish drop the event or set its values without the other thread noticing.
  return std::make_shared<Reading>(*reading);
}

std::string_view to_string(EventReportMatch match) noexcept {
  switch (match) {
    case EventReportMatch::DECODED:
      return "DECODED";
    case EventReportMatch::UNNAMED:
      return "UNNAMED";
    case EventReportMatch::NONE:
      break;
  }
  return "NONE";
}

EventReportMatch EventReportDecoder::check(secs::SecsMsg& message, bool log) const {
  const auto reading = readingOf(detail::bodyOf(message), true);
  const Outcome& outcome = reading->outcome;
  // Reaches the verdict of checkDataSource without writing to the outcome, which other threads may
  // share.
  if (outcome.event && !sink_.hasDataSource(outcome.event->event.getDataSourceName())) {
    if (log) LOG4CXX_INFO(beanLogger(), detail::noMatchAt("CEID"));
    return EventReportMatch::UNNAMED;
  }
  if (log && !outcome.failure.empty()) LOG4CXX_INFO(beanLogger(), outcome.failure);
  return outcome.match;
}

std::optional<std::string> EventReportDecoder::describe(secs::SecsMsg& message) const {
  const auto reading = readingOf(detail::bodyOf(message), false);
  const Outcome& outcome = reading->outcome;
  if (!outcome.event || !sink_.hasDataSource(outcome.event->event.getDataSourceName())) return std::nullopt;
  const GemReportVariable& event = outcome.event->event;
  std::string text = "Event \"" + event.getName() + "\" CEID " + std::to_string(event.getId()) + "\n";
  for (const DecodedReport& report : outcome.event->reports) detail::appendReport(text, report, "  ");
  return text;
}

EventPublication EventReportDecoder::publish(secs::SecsMsg& message) {
  // Taken first, so that time spent decoding or waiting for the model's lock does not shift it.
  const dataflow::Date receiveTime = dataflow::NTPDate::now();
  const auto reading = takeReadingOf(detail::bodyOf(message));
  Outcome& outcome = reading->outcome;
  checkDataSource(outcome, sink_);
  EventPublisher publisher(sink_, receiveTime);
  switch (outcome.match) {
    case EventReportMatch::DECODED:
      // Must precede publishing: it gives the decoded variables their received values, and a
      // listener that reads the model then finds this event in it.
      store(model_, *outcome.event);
      return publisher.publish(*outcome.event);
    case EventReportMatch::UNNAMED:
      return publisher.publishUnnamed(outcome);
    case EventReportMatch::NONE:
      break;
  }
  // Nothing was stored or sent; the result carries NONE, CEID -1 and empty texts.
  return {};
}

}  // namespace corvane::gem
