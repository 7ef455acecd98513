/*
 * Decodes the bodies of the equipment's replies into plain structs, without sending anything or
 * keeping state. Small helpers test the shape of an item and answer null or nothing on a mismatch,
 * and the readers build on them, with idOf deciding what counts as an id. The list readers throw
 * CharacterizationError when the top level is no list but drop a bad element with a warning,
 * whereas the single-value and report readers answer nothing. Listed ids are handed on as items
 * next to their numbers, so a later request can send an id in the equipment's own format.
 */
#include "engine/characterization/characterization_replies.h"

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/secs/secs_format_list.h"

namespace corvane::characterization {
namespace {

using secs::FormatCode;
using secs::SecsFormat00;

log4cxx::LoggerPtr characterizeLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kCharacterize));
  return instance;
}

// The pointer does not own the item, so it is valid only while the item lives. The format code is
// tested first because the static_cast itself checks nothing.
const SecsFormat00* asList(const secs::SecsFormatPtr& item) {
  return item && item->formatCode() == FormatCode::List ? static_cast<const SecsFormat00*>(item.get()) : nullptr;
}

// A list of exactly `width` members, or null.
const SecsFormat00* listOf(const secs::SecsFormatPtr& item, std::size_t width) {
  const auto* list = asList(item);
  return list && list->size() == width ? list : nullptr;
}

const SecsFormat00& topList(const secs::SecsFormatPtr& body, const char* reply) {
  const auto* list = asList(body);
  if (!list) throw CharacterizationError(std::string("The equipment's ") + reply + " is not a list");
  return *list;
}

std::optional<std::string> textOf(const secs::SecsFormatPtr& item) {
  if (!item || (item->formatCode() != FormatCode::Ascii && item->formatCode() != FormatCode::TwoByteText)) {
    return std::nullopt;
  }
  return item->getStringValue();
}

void skipped(const char* reply, std::size_t index) {
  LOG4CXX_WARN(characterizeLog(), "Element " << index << " of the " << reply << " has another shape; skipped");
}

}  // namespace

// getLength counts bytes, so each integer kind passes with its own element size: a U2 item holding
// one number has length 2 and passes, one holding two has length 4 and gives nothing.
std::optional<std::int64_t> idOf(const secs::SecsFormatPtr& item) {
  if (!item) return std::nullopt;
  std::size_t width = 0;
  switch (item->formatCode()) {
    case FormatCode::I1:
    case FormatCode::U1:
      width = 1;
      break;
    case FormatCode::I2:
    case FormatCode::U2:
      width = 2;
      break;
    case FormatCode::I4:
    case FormatCode::U4:
      width = 4;
      break;
    case FormatCode::I8:
    case FormatCode::U8:
      width = 8;
      break;
    default:
      return std::nullopt;
  }
  // Exactly one element: an array or an empty item names no single id.
  if (item->getLength() != width) return std::nullopt;
  const std::int64_t value = item->getLongValue();
  // A U8 beyond the signed range has no id of the model.
  if (item->formatCode() == FormatCode::U8 && value < 0) return std::nullopt;
  return value;
}

// `width` must be at least 2, since members 0 and 1 are read once the size has matched; further
// members only count towards the size. Repeated ids are kept for the caller to sort out.
std::vector<ListedVariable> listedVariables(const secs::SecsFormatPtr& body, std::size_t width, const char* reply) {
  const auto& list = topList(body, reply);
  std::vector<ListedVariable> found;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto* element = listOf(list.elementAt(i), width);
    const auto id = element ? idOf(element->elementAt(0)) : std::nullopt;
    const auto name = element ? textOf(element->elementAt(1)) : std::nullopt;
    if (!id || !name) {
      skipped(reply, i);
      continue;
    }
    found.push_back({element->elementAt(0), *id, *name});
  }
  return found;
}

// The value may itself be a list: a body whose one member is a list of five gives that inner list,
// while a body of five members gives null.
secs::SecsFormatPtr singleValue(const secs::SecsFormatPtr& body) {
  const auto* list = listOf(body, 1);
  return list ? list->elementAt(0) : nullptr;
}

std::vector<ListedAlarm> listedAlarms(const secs::SecsFormatPtr& body, const char* reply) {
  const auto& list = topList(body, reply);
  std::vector<ListedAlarm> found;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto* element = listOf(list.elementAt(i), 3);
    const auto alcd = element ? element->elementAt(0) : nullptr;
    const auto id = element ? idOf(element->elementAt(1)) : std::nullopt;
    const auto text = element ? textOf(element->elementAt(2)) : std::nullopt;
    // ALCD must be exactly one binary byte, because its bits are taken apart later.
    if (!alcd || alcd->formatCode() != FormatCode::Binary || alcd->getLength() != 1 || !id || !text) {
      skipped(reply, i);
      continue;
    }
    found.push_back({static_cast<std::uint8_t>(alcd->getByteValue()), element->elementAt(1), *id, *text});
  }
  return found;
}

std::vector<ListedEvent> listedEvents(const secs::SecsFormatPtr& body) {
  constexpr const char* kReply = "event list (S1F24)";
  const auto& list = topList(body, kReply);
  std::vector<ListedEvent> found;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto* element = listOf(list.elementAt(i), 3);
    const auto id = element ? idOf(element->elementAt(0)) : std::nullopt;
    const auto name = element ? textOf(element->elementAt(1)) : std::nullopt;
    if (!id || !name) {
      skipped(kReply, i);
      continue;
    }
    found.push_back({element->elementAt(0), *id, *name});
  }
  return found;
}

std::optional<ReportFormats> reportFormats(const secs::SecsFormatPtr& body) {
  const auto* list = listOf(body, 3);
  if (!list || !idOf(list->elementAt(0)) || !idOf(list->elementAt(1))) return std::nullopt;
  ReportFormats formats{secs::formatNumber(list->elementAt(0)->formatCode()),
                        secs::formatNumber(list->elementAt(1)->formatCode()), std::nullopt};
  // Only the first report is looked at, as one RPTID is enough to show the format. An event
  // without reports still yields the DATAID and CEID formats, with rptid left unset.
  if (const auto* reports = asList(list->elementAt(2)); reports && !reports->empty()) {
    if (const auto* first = listOf(reports->elementAt(0), 2); first && idOf(first->elementAt(0))) {
      formats.rptid = secs::formatNumber(first->elementAt(0)->formatCode());
    }
  }
  return formats;
}

std::optional<AnnotatedEvent> annotatedEvent(const secs::SecsFormatPtr& body) {
  const auto* list = listOf(body, 3);
  const auto ceid = list ? idOf(list->elementAt(1)) : std::nullopt;
  const auto* reports = list ? asList(list->elementAt(2)) : nullptr;
  if (!ceid || !reports) return std::nullopt;
  AnnotatedEvent event{*ceid, {}};
  for (std::size_t i = 0; i < reports->size(); ++i) {
    const auto* report = listOf(reports->elementAt(i), 2);
    const auto rptid = report ? idOf(report->elementAt(0)) : std::nullopt;
    const auto* pairs = report ? asList(report->elementAt(1)) : nullptr;
    if (!rptid || !pairs) {
      skipped("annotated event report (S6F18)", i);
      continue;
    }
    AnnotatedReport found{*rptid, secs::formatNumber(report->elementAt(0)->formatCode()), {}};
    for (std::size_t p = 0; p < pairs->size(); ++p) {
      const auto* pair = listOf(pairs->elementAt(p), 2);
      // A pair of another shape or with an unusable id is left out without a log line, and its
      // report is kept.
      if (const auto vid = pair ? idOf(pair->elementAt(0)) : std::nullopt) found.vids.push_back(*vid);
    }
    event.reports.push_back(std::move(found));
  }
  return event;
}

// An empty list gives an empty vector, which is not the same as nothing, the answer for a value
// that is no list. Members that idOf refuses are left out, so idOf succeeds on each returned item.
std::optional<std::vector<secs::SecsFormatPtr>> listedIds(const secs::SecsFormatPtr& value) {
  const auto* list = asList(value);
  if (!list) return std::nullopt;
  std::vector<secs::SecsFormatPtr> ids;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (idOf(list->elementAt(i))) ids.push_back(list->elementAt(i));
  }
  return ids;
}

}  // namespace corvane::characterization
