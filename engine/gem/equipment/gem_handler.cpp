/*
 * Answers the host's requests about identity, variables, clock, reports, events, traces, spooling,
 * limits, alarms and constants, mostly straight from the equipment's model. The constructors enter
 * one member function per stream and function in a table through serve(), whose wrapper runs it,
 * turns a BadStructure into S9F7, saves the model after the requests listed in changesModel() and
 * sends the returned answer. A null answer tells the wrapper that there is nothing left to send.
 * Servers that change several things at once parse and check the whole request before the first
 * write, so a refused request leaves the model as it was. The host's clock setting lives in the
 * handler as an offset under its own mutex.
 */
#include "engine/gem/equipment/gem_handler.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <log4cxx/logger.h>

#include "engine/gem/equipment/detail/messages.h"
#include "engine/gem/equipment/gem_equipment.h"
#include "engine/gem/id_formats.h"
#include "engine/secs/data_id_counter.h"
#include "engine/secs/secs_time_text.h"

namespace corvane::gem::equipment {
namespace {

using detail::ascii;
using detail::asInteger;
using detail::asIntegers;
using detail::asList;
using detail::BadStructure;
using detail::binary;
using detail::bodyOf;
using detail::list;
using secs::SecsFormatPtr;
using secs::SecsMsgPtr;

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.GemHandler");
  return instance;
}

// The zero-length item that stands for a value the equipment does not have.
SecsFormatPtr nothing() { return list(); }

// The requested ids of a body that is a list of ids (empty: all).
std::vector<std::int64_t> requestedIds(const SecsMsgPtr& request) {
  // A request without a body and one with an empty list both come back as an empty vector, which
  // each caller then replaces by its own default set, such as the status variables for S1F3 or the
  // constants for S2F13.
  const auto body = bodyOf(request);
  if (!body) return {};
  return asIntegers(body);
}

// Item types are numbered with the digits of their octal SECS-II code, so type 40 is code 040,
// decimal 32. That is why this test compares octal literals while isFloat() compares plain decimal
// 40 and 44. Numeric formats start at 030; list, binary, boolean and text codes lie below it. A
// number that is no format code counts as not numeric.
bool isNumeric(std::int32_t valueType) {
  const auto code = secs::formatCodeFromNumber(valueType);
  if (!code) return false;
  const int octal = static_cast<int>(*code);
  return octal >= 030 && octal != 020 && octal != 022;
}

bool isFloat(std::int32_t valueType) { return valueType == 40 || valueType == 44; }

// Gives a bound held as a double the variable's own item type. Integer types round to the nearest
// whole number, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
SecsFormatPtr numberItem(double value, std::int32_t valueType) {
  if (valueType == 40) return std::make_shared<secs::SecsFormat40>(value);
  if (valueType == 44) return std::make_shared<secs::SecsFormat44>(static_cast<float>(value));
  return itemOfFormat(static_cast<std::int64_t>(std::llround(value)), valueType);
}

std::vector<std::int64_t> idsOf(const std::vector<EquipmentVariable>& variables) {
  std::vector<std::int64_t> ids;
  for (const auto& variable : variables) ids.push_back(variable.id);
  return ids;
}

// The host's requests whose effect the model keeps across restarts.
bool changesModel(const secs::SecsMsg& request) {
  // A new server that alters the model needs its stream and function here, or its change is not
  // saved by serve(). The clock request S2F31 is absent because its offset is kept in the handler,
  // not in the model.
  static constexpr std::pair<int, int> kChanging[] = {{2, 15}, {2, 33}, {2, 35}, {2, 37}, {2, 45}, {5, 3}};
  return std::any_of(std::begin(kChanging), std::end(kChanging), [&](const auto& key) {
    return request.getStream() == key.first && request.getFunction() == key.second;
  });
}

}  // namespace

// The table entries call back into this object through the captured this pointer. ECHandler adds
// the equipment constant requests to the same table from its own constructor.
GemHandler::GemHandler(std::weak_ptr<GemEquipment> owner) : owner_(std::move(owner)) {
  serve(1, 1, &GemHandler::s1f1);
  serve(1, 3, &GemHandler::s1f3);
  serve(1, 11, &GemHandler::s1f11);
  serve(1, 21, &GemHandler::s1f21);
  serve(1, 23, &GemHandler::s1f23);
  serve(2, 17, &GemHandler::s2f17);
  serve(2, 31, &GemHandler::s2f31);
  serve(2, 33, &GemHandler::s2f33);
  serve(2, 35, &GemHandler::s2f35);
  serve(2, 37, &GemHandler::s2f37);
  serve(2, 39, &GemHandler::s2f39);
  serve(2, 23, &GemHandler::s2f23);
  serve(2, 43, &GemHandler::s2f43);
  serve(6, 23, &GemHandler::s6f23);
  serve(2, 45, &GemHandler::s2f45);
  serve(2, 47, &GemHandler::s2f47);
  serve(5, 3, &GemHandler::s5f3);
  serve(5, 5, &GemHandler::s5f5);
  serve(5, 7, &GemHandler::s5f7);
  serve(6, 5, &GemHandler::s6f5);
  serve(6, 15, &GemHandler::s6f15);
  serve(6, 17, &GemHandler::s6f17);
  serve(6, 19, &GemHandler::s6f19);
  serve(6, 21, &GemHandler::s6f21);
}

void GemHandler::serve(int stream, int function, Server server) {
  table_.on(stream, function, [this, server](const SecsMsgPtr& request) {
    // Kept for the whole answer: the program may remove the equipment meanwhile.
    const auto keep = owner();
    // With the equipment gone there is no model to answer from, so the request is reported as not
    // handled. The check also makes model() valid for the whole call below, since that method
    // dereferences the owner without testing it.
    if (!keep) return false;
    SecsMsgPtr answer;
    try {
      // Null is a regular result: s6f23 and the unknown event case of eventReport() send their own
      // message first and return null so that no second one follows.
      answer = (this->*server)(request);
    } catch (const BadStructure& failure) {
      // Returning here skips the save as well as the answer. This fits the servers that write,
      // because they take the body apart before their first change. Exceptions of other types pass
      // through to the caller.
      LOG4CXX_INFO(logger(), detail::keyOf(*request) << " has the wrong structure (" << failure.what() << "): S9F7");
      detail::sendS9(request, 7);
      return true;
    }
    // Saved before the answer: a host that read the answer finds the change kept.
    if (changesModel(*request) && !keep->persistenceFileName().empty()) (void)keep->saveModel();
    // A request sent without the reply bit still has its full effect and is still saved; just the
    // answer is dropped.
    if (answer && request->getReplyBit()) (void)detail::sendAnswer(answer);
    return true;
  });
}

// The locked pointer is released when this expression ends, so the reference is good only while
// someone else holds the equipment. Servers run under the pointer kept by serve(); a direct caller
// of eventReportBody() or alarmReportBody() must hold the equipment itself.
EquipmentModel& GemHandler::model() const { return owner_.lock()->model(); }

secs::SecsFormatPtr GemHandler::getSecsFormat(std::int64_t value, std::int32_t formatNumber) {
  return itemOfFormat(value, formatNumber);
}

// The system clock is left alone and the host's time is kept as a difference. If the host sets
// 12:00:05 while the system shows 12:00:00, the offset is 5 seconds, and at system time 12:10:00
// this returns 12:10:05.
std::chrono::system_clock::time_point GemHandler::now() const {
  const std::lock_guard lock(clockMutex_);
  return std::chrono::system_clock::now() + clockOffset_;
}

// ---- identity and variables ----

SecsMsgPtr GemHandler::s1f1(const SecsMsgPtr& request) {
  auto mdln = model().value("MDLN");
  auto softrev = model().value("SOFTREV");
  // Both values are needed for the two-item answer. When one is missing the error is logged and
  // null is returned, so serve() sends no reply.
  if (!mdln || !softrev) {
    LOG4CXX_ERROR(logger(), (!mdln ? "\"MDLN\" is not registered and is required"
                                   : "\"SOFTREV\" is not registered and is required"));
    return nullptr;
  }
  return detail::replyTo(request, 2, list({mdln, softrev}));
}

// The answer carries bare values without ids, so the host matches them to its request by position.
// An id without a value must therefore still add an entry, the empty list, or the values after it
// would shift.
SecsMsgPtr GemHandler::s1f3(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  if (ids.empty()) ids = idsOf(model().variables(VariableKind::STATUS));
  auto values = list();
  for (const auto id : ids) {
    auto value = model().value(id);
    values->add(value ? value : nothing());
  }
  return detail::replyTo(request, 4, values);
}

SecsMsgPtr GemHandler::s1f11(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  if (ids.empty()) ids = idsOf(model().variables(VariableKind::STATUS));
  const auto format = model().idFormats().vid;
  auto entries = list();
  for (const auto id : ids) {
    // An unknown id keeps its place in the answer and is recognised by its empty name and units.
    const auto variable = model().variable(id);
    entries->add(list({idItem(format, id), ascii(variable ? variable->name : ""), ascii(variable ? variable->units : "")}));
  }
  return detail::replyTo(request, 12, entries);
}

SecsMsgPtr GemHandler::s1f21(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  if (ids.empty()) ids = idsOf(model().variables(VariableKind::DATA));
  const auto format = model().idFormats().vid;
  auto entries = list();
  for (const auto id : ids) {
    const auto variable = model().variable(id);
    entries->add(list({idItem(format, id), ascii(variable ? variable->name : ""), ascii(variable ? variable->units : "")}));
  }
  return detail::replyTo(request, 22, entries);
}

SecsMsgPtr GemHandler::s1f23(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  if (ids.empty()) {
    for (const auto& event : model().events()) ids.push_back(event.id);
  }
  const auto formats = model().idFormats();
  auto entries = list();
  for (const auto id : ids) {
    auto vids = list();
    // The variables of all linked reports are joined into one flat list in link order, so a
    // variable that appears in two reports is listed twice. An unknown event and one without
    // reports look the same here: the id with an empty list.
    if (const auto event = model().event(id)) {
      for (const auto rptid : event->rptids) {
        if (const auto report = model().report(rptid)) {
          for (const auto vid : report->vids) vids->add(idItem(formats.vid, vid));
        }
      }
    }
    entries->add(list({idItem(formats.ceid, id), vids}));
  }
  return detail::replyTo(request, 24, entries);
}

// ---- clock ----

SecsMsgPtr GemHandler::s2f17(const SecsMsgPtr& request) {
  // Reads the time through now(), so a time set with S2F31 shows up in this answer.
  return detail::replyTo(request, 18, ascii(secs::detail::timeText(now(), false)));
}

// Separates two kinds of bad input. A body that is missing or not ASCII is a structure fault and
// ends in S9F7, while ASCII text that does not parse as a time is answered with code 1 and leaves
// the offset as it was.
SecsMsgPtr GemHandler::s2f31(const SecsMsgPtr& request) {
  const auto body = bodyOf(request);
  if (!body || !dynamic_cast<const secs::SecsFormat20*>(body.get())) throw BadStructure("TIME must be ASCII");
  const auto time = secs::detail::parseTimeText(body->getStringValue());
  if (time) {
    const std::lock_guard lock(clockMutex_);
    clockOffset_ = *time - std::chrono::system_clock::now();
  }
  return detail::replyTo(request, 32, binary(time ? 0 : 1));
}

// ---- reports, links and events ----

SecsMsgPtr GemHandler::s2f33(const SecsMsgPtr& request) {
  // The definitions are copied into a plain vector before the model is touched, so a malformed
  // entry at the end of the list cannot leave the earlier ones applied.
  const auto& body = asList(bodyOf(request), 2);
  (void)asInteger(body.elementAt(0));
  const auto& definitions = asList(body.elementAt(1));
  struct Definition {
    std::int64_t rptid;
    std::vector<std::int64_t> vids;
  };
  std::vector<Definition> wanted;
  for (const auto& entry : definitions.elements()) {
    const auto& pair = asList(entry, 2);
    wanted.push_back({asInteger(pair.elementAt(0)), asIntegers(pair.elementAt(1))});
  }
  auto& equipment = model();
  // An empty definition list is the host's way to delete all reports at once, not a request
  // without effect.
  if (wanted.empty()) {
    equipment.deleteAllReports();
    return detail::replyTo(request, 34, binary(0));
  }
  // All or nothing: the first fault is the answer and nothing changes.
  std::set<std::int64_t> seen;
  for (const auto& definition : wanted) {
    // An entry without variables is a deletion. It skips the checks, so deleting a report that
    // does not exist is not refused.
    if (definition.vids.empty()) continue;
    // The check looks at the model as it was before this request. With report 5 defined, a request
    // holding a deletion of 5 followed by a new definition of 5 is refused with 3; the host has to
    // send the deletion in a request of its own first.
    if (!seen.insert(definition.rptid).second || equipment.report(definition.rptid)) {
      return detail::replyTo(request, 34, binary(3));
    }
    for (const auto vid : definition.vids) {
      if (!equipment.variable(vid)) return detail::replyTo(request, 34, binary(4));
    }
  }
  for (auto& definition : wanted) {
    if (definition.vids.empty()) {
      equipment.deleteReport(definition.rptid);
    } else {
      equipment.defineReport(definition.rptid, std::move(definition.vids));
    }
  }
  return detail::replyTo(request, 34, binary(0));
}

SecsMsgPtr GemHandler::s2f35(const SecsMsgPtr& request) {
  // Works like s2f33: parse everything, check everything, then link. The first fault found decides
  // the code of the answer.
  const auto& body = asList(bodyOf(request), 2);
  (void)asInteger(body.elementAt(0));
  const auto& links = asList(body.elementAt(1));
  struct Link {
    std::int64_t ceid;
    std::vector<std::int64_t> rptids;
  };
  std::vector<Link> wanted;
  for (const auto& entry : links.elements()) {
    const auto& pair = asList(entry, 2);
    wanted.push_back({asInteger(pair.elementAt(0)), asIntegers(pair.elementAt(1))});
  }
  auto& equipment = model();
  std::set<std::int64_t> seen;
  for (const auto& link : wanted) {
    const auto event = equipment.event(link.ceid);
    // The event must exist even when the entry has no reports and so asks for no link; that case
    // passes the remaining checks once the event is found.
    if (!event) return detail::replyTo(request, 36, binary(4));
    if (link.rptids.empty()) continue;
    // An existing link is not replaced. If event 300 is linked to report 1, linking it to report 2
    // is refused with 3 until an earlier request with an empty report list has cleared the link.
    // Naming the same event twice with reports is refused the same way.
    if (!seen.insert(link.ceid).second || !event->rptids.empty()) return detail::replyTo(request, 36, binary(3));
    for (const auto rptid : link.rptids) {
      if (!equipment.report(rptid)) return detail::replyTo(request, 36, binary(5));
    }
  }
  for (auto& link : wanted) equipment.linkEvent(link.ceid, std::move(link.rptids));
  return detail::replyTo(request, 36, binary(0));
}

SecsMsgPtr GemHandler::s2f37(const SecsMsgPtr& request) {
  const auto& body = asList(bodyOf(request), 2);
  const bool enable = detail::asCode(body.elementAt(0)) != 0;
  const auto ceids = asIntegers(body.elementAt(1));
  auto& equipment = model();
  // No event ids means all events. Otherwise the ids are checked in a loop of their own before the
  // first flag changes, so one unknown id among ten leaves the other nine untouched.
  if (ceids.empty()) {
    equipment.enableAllEvents(enable);
    return detail::replyTo(request, 38, binary(0));
  }
  for (const auto ceid : ceids) {
    if (!equipment.event(ceid)) return detail::replyTo(request, 38, binary(1));
  }
  for (const auto ceid : ceids) (void)equipment.enableEvent(ceid, enable);
  return detail::replyTo(request, 38, binary(0));
}

// Grants the inquiry with code 0 without looking at its body; s6f5 does the same for its stream.
SecsMsgPtr GemHandler::s2f39(const SecsMsgPtr& request) { return detail::replyTo(request, 40, binary(0)); }

SecsMsgPtr GemHandler::s6f5(const SecsMsgPtr& request) { return detail::replyTo(request, 6, binary(0)); }

// ---- traces ----

SecsMsgPtr GemHandler::s2f23(const SecsMsgPtr& request) {
  // Takes the five fields apart and leaves the judgement of their values to the trace sampler,
  // whose return code becomes the answer's code unchanged. The sampling period is passed on as
  // text, so here it is checked for being ASCII and no further.
  const auto& body = asList(bodyOf(request), 5);
  const auto trid = asInteger(body.elementAt(0));
  const auto dsper = body.elementAt(1);
  if (!dynamic_cast<const secs::SecsFormat20*>(dsper.get())) throw BadStructure("DSPER must be ASCII");
  const auto totsmp = asInteger(body.elementAt(2));
  const auto repgsz = asInteger(body.elementAt(3));
  auto svids = asIntegers(body.elementAt(4));
  const auto tiaack = owner()->traces().start(trid, dsper->getStringValue(), totsmp, repgsz, std::move(svids));
  return detail::replyTo(request, 24, binary(tiaack));
}

// ---- spooling ----

SecsMsgPtr GemHandler::s2f43(const SecsMsgPtr& request) {
  SpoolHandler::Streams streams;
  for (const auto& entry : asList(bodyOf(request)).elements()) {
    const auto& pair = asList(entry, 2);
    const auto stream = asInteger(pair.elementAt(0));
    // These are the ranges of a SECS-II message header: seven bits for the stream and eight for
    // the function. The check comes before the narrowing casts to int.
    if (stream < 0 || stream > 127) throw BadStructure("STRID outside 0 to 127");
    // The subscript creates the stream's entry even when no function follows, so a stream named
    // alone still reaches the spool. A stream named twice ends up as one entry with both sets of
    // functions.
    auto& functions = streams[static_cast<int>(stream)];
    for (const auto function : asIntegers(pair.elementAt(1))) {
      if (function < 0 || function > 255) throw BadStructure("FCNID outside 0 to 255");
      functions.insert(static_cast<int>(function));
    }
  }
  const auto spool = owner()->spool();
  std::vector<int> refused;
  std::uint8_t rspack = 0;
  if (spool) {
    const auto answer = spool->setStreams(streams);
    rspack = answer.rspack;
    refused = answer.refusedStreams;
  } else {
    // An equipment without a spool can spool nothing.
    for (const auto& [stream, functions] : streams) refused.push_back(stream);
    // A request that names no stream succeeds with 0 even here. Naming streams 5 and 6 gives code
    // 1 and one error entry for each.
    rspack = refused.empty() ? 0 : 1;
  }
  auto errors = list();
  for (const auto stream : refused) {
    errors->add(list({std::make_shared<secs::SecsFormat51>(stream), binary(1), list()}));
  }
  return detail::replyTo(request, 44, list({binary(rspack), errors}));
}

// Each path sends its reply itself and returns null, because the order of reply and spooled
// messages matters and serve() would send the reply too late. Code 0 asks for transmission of the
// spool; other codes go to the spool's request(), whose result is the answer.
SecsMsgPtr GemHandler::s6f23(const SecsMsgPtr& request) {
  const auto rsdc = detail::asCode(bodyOf(request));
  const auto spool = owner()->spool();
  // A transmission's answer goes out before the first spooled message does.
  const auto answer = [&](std::uint8_t rsda) {
    // The reply bit is tested here because this path bypasses the test in serve().
    auto reply = detail::replyTo(request, 24, binary(rsda));
    if (request->getReplyBit()) (void)detail::sendAnswer(reply);
  };
  if (!spool) {
    // Without a spool a transmission gets 2, the same answer as an empty spool, and other codes
    // get 0 since there is nothing left to do.
    answer(rsdc == 0 ? 2 : 0);
    return nullptr;
  }
  if (rsdc != 0) {
    answer(spool->request(rsdc));
    return nullptr;
  }
  if (spool->size() == 0) {
    answer(2);
    return nullptr;
  }
  answer(0);
  (void)spool->request(rsdc);
  return nullptr;
}

// ---- limits ----

// LVACK and LIMITACK of the limits the host defines.
enum : std::uint8_t { kNoSuchVariable = 1, kVariableRepeated = 3, kLimitValueError = 4 };
enum : std::uint8_t { kUpperAboveMaximum = 2, kLowerBelowMinimum = 3, kUpperBelowLower = 4, kNotNumeric = 5,
                      kLimitRepeated = 7 };

// Collects all errors of the request instead of stopping at the first, unlike s2f33 and s2f35.
// Limits that pass wait in accepted and reach the model after the last entry has been read, so a
// structure fault late in the body also changes nothing.
SecsMsgPtr GemHandler::s2f45(const SecsMsgPtr& request) {
  const auto& body = asList(bodyOf(request), 2);
  (void)asInteger(body.elementAt(0));
  const auto format = model().idFormats().vid;
  auto errors = list();
  std::vector<std::pair<std::int64_t, std::vector<VariableLimit>>> accepted;
  std::set<std::int64_t> seen;
  for (const auto& entry : asList(body.elementAt(1)).elements()) {
    const auto& pair = asList(entry, 2);
    const auto vid = asInteger(pair.elementAt(0));
    std::vector<VariableLimit> limits;
    for (const auto& limit : asList(pair.elementAt(1)).elements()) {
      const auto& fields = asList(limit, 3);
      limits.push_back(VariableLimit{asInteger(fields.elementAt(0)), fields.elementAt(1), fields.elementAt(2)});
    }
    const auto variable = model().variable(vid);
    // An unknown id is not entered in seen, because the first half of the condition already holds.
    // Sent twice, it is reported as unknown both times and not as repeated.
    if (!variable || !seen.insert(vid).second) {
      errors->add(list({idItem(format, vid), binary(variable ? kVariableRepeated : kNoSuchVariable), list()}));
      continue;
    }
    auto refused = list();
    std::set<std::int64_t> limitIds;
    for (const auto& limit : limits) {
      const auto numeric = [](const SecsFormatPtr& item) {
        // A limit must be exactly one number. An empty item or an array of two would have no
        // single value to compare below.
        return item && (dynamic_cast<const secs::SecsFormat3x5x*>(item.get()) ||
                        dynamic_cast<const secs::SecsFormat4x*>(item.get())) && item->getArray().size() == 1;
      };
      std::uint8_t code = 0;
      // The first matching test gives the code, so their order matters. With a maximum of 100, an
      // upper limit of 120 and a lower of 130 is reported as 2, above the maximum, and not as 4.
      // Testing upper against the maximum and lower against the minimum is enough, because the
      // last test keeps lower at or below upper. Equal limits pass.
      if (!limitIds.insert(limit.id).second) {
        code = kLimitRepeated;
      } else if (!numeric(limit.upper) || !numeric(limit.lower)) {
        code = kNotNumeric;
      } else if (variable->maximum && limit.upper->getDoubleValue() > *variable->maximum) {
        code = kUpperAboveMaximum;
      } else if (variable->minimum && limit.lower->getDoubleValue() < *variable->minimum) {
        code = kLowerBelowMinimum;
      } else if (limit.upper->getDoubleValue() < limit.lower->getDoubleValue()) {
        code = kUpperBelowLower;
      }
      if (code != 0) refused->add(list({std::make_shared<secs::SecsFormat51>(static_cast<int>(limit.id)), binary(code)}));
    }
    if (!refused->empty()) {
      errors->add(list({idItem(format, vid), binary(kLimitValueError), refused}));
      continue;
    }
    // An empty limit list arrives here without error and is stored as such; s2f47 then treats the
    // variable as having no limits.
    accepted.emplace_back(vid, std::move(limits));
  }
  // All or nothing: a request with any error changes no limit.
  if (errors->empty()) {
    for (auto& [vid, limits] : accepted) (void)model().setLimits(vid, std::move(limits));
  }
  return detail::replyTo(request, 46, list({binary(errors->empty() ? 0 : 1), errors}));
}

SecsMsgPtr GemHandler::s2f47(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  // By default just the variables that have limits are listed. When the host names ids, an unknown
  // variable and one without limits both get an empty list.
  if (ids.empty()) {
    for (const auto& variable : model().variables()) {
      if (!variable.limits.empty()) ids.push_back(variable.id);
    }
  }
  const auto format = model().idFormats().vid;
  auto entries = list();
  for (const auto vid : ids) {
    const auto variable = model().variable(vid);
    if (!variable || variable->limits.empty()) {
      entries->add(list({idItem(format, vid), list()}));
      continue;
    }
    // The range is the variable's own when it has one, else the span of its limits.
    const auto bound = [&](const std::optional<double>& given, bool upper) -> SecsFormatPtr {
      // The first limit exists because variables without limits were handled above. With upper
      // limits 80, 95 and 90 the search ends at 95, which is used when the variable has no maximum
      // or is not of a numeric type; a numeric variable with a maximum of 100 reports 100.
      SecsFormatPtr found = upper ? variable->limits.front().upper : variable->limits.front().lower;
      for (const auto& limit : variable->limits) {
        const auto& candidate = upper ? limit.upper : limit.lower;
        if (upper ? candidate->getDoubleValue() > found->getDoubleValue()
                  : candidate->getDoubleValue() < found->getDoubleValue()) {
          found = candidate;
        }
      }
      if (!given || !isNumeric(variable->valueType)) return found->clone();
      return numberItem(*given, variable->valueType);
    };
    auto limits = list();
    for (const auto& limit : variable->limits) {
      // Clones keep the items of the reply separate from those the variable holds.
      limits->add(list({std::make_shared<secs::SecsFormat51>(static_cast<int>(limit.id)), limit.upper->clone(),
                        limit.lower->clone()}));
    }
    entries->add(list({idItem(format, vid),
                       list({ascii(variable->units), bound(variable->minimum, false), bound(variable->maximum, true),
                             limits})}));
  }
  return detail::replyTo(request, 48, entries);
}

// ---- alarms ----

SecsMsgPtr GemHandler::s5f3(const SecsMsgPtr& request) {
  const auto& body = asList(bodyOf(request), 2);
  const bool enable = detail::asCode(body.elementAt(0)) != 0;
  const auto alidItem = body.elementAt(1);
  if (!dynamic_cast<const secs::SecsFormat3x5x*>(alidItem.get())) throw BadStructure("ALID must be an integer");
  auto& equipment = model();
  // A zero-length integer item stands for all alarms. It has to be caught before asInteger(),
  // which is meant for an item holding one id. A single unknown id is answered with 1.
  if (alidItem->zeroLength()) {
    equipment.enableAllAlarms(enable);
    return detail::replyTo(request, 4, binary(0));
  }
  return detail::replyTo(request, 4, binary(equipment.enableAlarm(asInteger(alidItem), enable) ? 0 : 1));
}

// Accepts the ids as a list of items or as one integer item with several values, so a single item
// holding 5 and 7 asks for the same alarms as a list of two. No body, an empty list and a
// zero-length item all mean every alarm in the model.
SecsMsgPtr GemHandler::s5f5(const SecsMsgPtr& request) {
  const auto body = bodyOf(request);
  std::vector<std::int64_t> ids;
  if (body && dynamic_cast<const secs::SecsFormat00*>(body.get())) {
    ids = asIntegers(body);
  } else if (body && dynamic_cast<const secs::SecsFormat3x5x*>(body.get())) {
    if (!body->zeroLength()) {
      for (const auto& element : body->getArray()) ids.push_back(element->getLongValue());
    }
  } else if (body) {
    throw BadStructure("ALID must be an integer");
  }
  auto& equipment = model();
  if (ids.empty()) {
    for (const auto& alarm : equipment.alarms()) ids.push_back(alarm.id);
  }
  const auto format = equipment.idFormats().alid;
  auto entries = list();
  for (const auto id : ids) {
    const auto alarm = equipment.alarm(id);
    // The top bit of the code tells whether the alarm is set and the category fills the bits
    // below. Category 4 gives 0x84 while set and 4 when cleared. An unknown id gives code 0 and an
    // empty text.
    const auto code = alarm ? static_cast<std::uint8_t>(alarm->category | (alarm->set ? 0x80 : 0)) : std::uint8_t{0};
    entries->add(list({binary(code), idItem(format, id), ascii(alarm ? alarm->name.substr(0, 120) : "")}));
  }
  return detail::replyTo(request, 6, entries);
}

SecsMsgPtr GemHandler::s5f7(const SecsMsgPtr& request) {
  auto& equipment = model();
  const auto format = equipment.idFormats().alid;
  auto entries = list();
  for (const auto& alarm : equipment.alarms()) {
    // Differs from s5f5 in that the host cannot choose ids: the answer holds the enabled alarms,
    // whether set or not.
    if (!alarm.enabled) continue;
    const auto code = static_cast<std::uint8_t>(alarm.category | (alarm.set ? 0x80 : 0));
    entries->add(list({binary(code), idItem(format, alarm.id), ascii(alarm.name.substr(0, 120))}));
  }
  return detail::replyTo(request, 8, entries);
}

secs::SecsFormatPtr GemHandler::alarmReportBody(std::int64_t alid, bool set) const {
  auto& equipment = model();
  const auto alarm = equipment.alarm(alid);
  if (!alarm) return nullptr;
  // The state comes from the parameter, not from the alarm stored in the model, so the caller
  // decides what is reported. The text is cut to 120 characters as in the alarm lists. An unknown
  // alarm gives null.
  const auto code = static_cast<std::uint8_t>(alarm->category | (set ? 0x80 : 0));
  return list({binary(code), idItem(equipment.idFormats().alid, alid), ascii(alarm->name.substr(0, 120))});
}

// ---- event and report data ----

secs::SecsFormatPtr GemHandler::eventReportBody(std::int64_t ceid, bool annotated) const {
  // Follows the event's links to reports, and the reports' variables to their current values. With
  // annotated set, each value is wrapped in a pair with its variable id. Null means that the event
  // does not exist, and callers must check for it.
  auto& equipment = model();
  const auto event = equipment.event(ceid);
  if (!event) return nullptr;
  const auto formats = equipment.idFormats();
  auto reports = list();
  for (const auto rptid : event->rptids) {
    const auto report = equipment.report(rptid);
    // A link whose report is not in the model is left out of the body altogether. A variable
    // without a value, by contrast, keeps its place as an empty list, since plain values are
    // matched to the report definition by position.
    if (!report) continue;
    auto values = list();
    for (const auto vid : report->vids) {
      auto value = equipment.value(vid);
      if (!value) value = nothing();
      values->add(annotated ? list({idItem(formats.vid, vid), value}) : value);
    }
    reports->add(list({idItem(formats.rptid, rptid), values}));
  }
  // Each body built takes a fresh data id from the process-wide counter, including bodies that
  // answer a host request.
  return list({idItem(formats.dataId, secs::DataIdCounter::instance().next()), idItem(formats.ceid, ceid), reports});
}

SecsMsgPtr GemHandler::eventReport(const SecsMsgPtr& request, bool annotated) {
  const auto ceid = asInteger(bodyOf(request));
  auto body = eventReportBody(ceid, annotated);
  // An unknown event is answered by S9F7 from here, and the null keeps serve() from adding a
  // reply.
  if (!body) {
    detail::sendS9(request, 7);
    return nullptr;
  }
  // A reply's function is the request's plus one, which lets one method serve both forms: S6F15
  // gets S6F16 and S6F17 gets S6F18.
  return detail::replyTo(request, request->getFunction() + 1, body);
}

SecsMsgPtr GemHandler::s6f15(const SecsMsgPtr& request) { return eventReport(request, false); }

SecsMsgPtr GemHandler::s6f17(const SecsMsgPtr& request) { return eventReport(request, true); }

SecsMsgPtr GemHandler::reportValues(const SecsMsgPtr& request, bool annotated) {
  const auto rptid = asInteger(bodyOf(request));
  auto& equipment = model();
  const auto format = equipment.idFormats().vid;
  auto values = list();
  // An unknown report yields an empty list, not an error, so the host sees the same answer as for
  // a report without variables.
  if (const auto report = equipment.report(rptid)) {
    for (const auto vid : report->vids) {
      auto value = equipment.value(vid);
      if (!value) value = nothing();
      values->add(annotated ? list({idItem(format, vid), value}) : value);
    }
  }
  return detail::replyTo(request, request->getFunction() + 1, values);
}

SecsMsgPtr GemHandler::s6f19(const SecsMsgPtr& request) { return reportValues(request, false); }

SecsMsgPtr GemHandler::s6f21(const SecsMsgPtr& request) { return reportValues(request, true); }

// ---- equipment constants ----

ECHandler::ECHandler(std::weak_ptr<GemEquipment> owner) : GemHandler(std::move(owner)) {
  // The table stores pointers to GemHandler members, hence the casts. Calling through them is
  // valid because the object registered here is an ECHandler.
  serve(2, 13, static_cast<Server>(&ECHandler::s2f13));
  serve(2, 15, static_cast<Server>(&ECHandler::s2f15));
  serve(2, 29, static_cast<Server>(&ECHandler::s2f29));
}

SecsMsgPtr ECHandler::s2f13(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  if (ids.empty()) ids = idsOf(model().variables(VariableKind::CONSTANT));
  auto values = list();
  for (const auto id : ids) {
    const auto variable = model().variable(id);
    // An id that is unknown, belongs to a variable of another kind or has no value gets the empty
    // list, so this request does not reveal values that are not constants.
    values->add(variable && variable->kind == VariableKind::CONSTANT && variable->value ? variable->value->clone()
                                                                                          : nothing());
  }
  return detail::replyTo(request, 14, values);
}

namespace {

// The host's value as an item of the constant's own type; null when it cannot be one.
SecsFormatPtr asConstantValue(const EquipmentVariable& constant, const SecsFormatPtr& given) {
  if (!given || dynamic_cast<const secs::SecsFormat00*>(given.get())) return nullptr;
  // An item already of the constant's type is taken as it is, arrays and text included. The rules
  // below apply to conversions between numeric types.
  if (formatNumber(given->formatCode()) == constant.valueType) return given->clone();
  const bool givenNumeric = dynamic_cast<const secs::SecsFormat3x5x*>(given.get()) ||
                            dynamic_cast<const secs::SecsFormat4x*>(given.get());
  if (!givenNumeric || !isNumeric(constant.valueType) || given->getArray().size() != 1) return nullptr;
  const double number = given->getDoubleValue();
  // An integer constant accepts a float item when it holds a whole number: 30.0 passes this test,
  // while 2.5 is refused instead of being rounded.
  if (!isFloat(constant.valueType) && std::trunc(number) != number) return nullptr;
  try {
    // The conversion goes through text so that the model's own parser builds the item; what it
    // rejects comes back as null, which s2f15 reports as code 3.
    return valueOfText(given->getStringValue(), constant.valueType);
  } catch (const EquipmentModelError&) {
    return nullptr;
  }
}

bool withinLimits(const EquipmentVariable& constant, const SecsFormatPtr& value) {
  const bool numeric = dynamic_cast<const secs::SecsFormat3x5x*>(value.get()) ||
                       dynamic_cast<const secs::SecsFormat4x*>(value.get());
  // Bounds apply to numbers alone, so text passes. In an array each element must lie within them,
  // the bounds themselves included, and an empty array passes because there is nothing to compare.
  if (!numeric) return true;
  for (const auto& element : value->getArray()) {
    const double number = element->getDoubleValue();
    if ((constant.minimum && number < *constant.minimum) || (constant.maximum && number > *constant.maximum)) {
      return false;
    }
  }
  return true;
}

}  // namespace

SecsMsgPtr ECHandler::s2f15(const SecsMsgPtr& request) {
  const auto& body = asList(bodyOf(request));
  struct Change {
    std::int64_t id;
    SecsFormatPtr value;
  };
  std::vector<Change> changes;
  for (const auto& entry : body.elements()) {
    const auto& pair = asList(entry, 2);
    changes.push_back({asInteger(pair.elementAt(0)), pair.elementAt(1)});
  }
  auto& equipment = model();
  // EAC 1: a constant does not exist; 3: a value is out of range. Nothing changes then.
  for (auto& change : changes) {
    const auto constant = equipment.variable(change.id);
    if (!constant || constant->kind != VariableKind::CONSTANT) return detail::replyTo(request, 16, binary(1));
    // The converted item replaces the host's own in the list, so the second loop writes values
    // that already have the constant's type and have been checked.
    change.value = asConstantValue(*constant, change.value);
    if (!change.value || !withinLimits(*constant, change.value)) return detail::replyTo(request, 16, binary(3));
  }
  const auto self = owner();
  for (auto& change : changes) {
    const auto name = equipment.variable(change.id)->name;
    // The text must be taken before setValue(), which receives the item by move and leaves nothing
    // here to print. Changes are applied in the order of the request.
    const auto text = change.value->toString();
    (void)equipment.setValue(change.id, std::move(change.value));
    if (self) self->notifyNotice("The host set the constant " + name + " to " + text);
  }
  return detail::replyTo(request, 16, binary(0));
}

SecsMsgPtr ECHandler::s2f29(const SecsMsgPtr& request) {
  auto ids = requestedIds(request);
  if (ids.empty()) ids = idsOf(model().variables(VariableKind::CONSTANT));
  const auto format = model().idFormats().vid;
  auto entries = list();
  for (const auto id : ids) {
    const auto constant = model().variable(id);
    // An id that names no constant keeps its place in the answer, with empty text in the other
    // five fields.
    if (!constant || constant->kind != VariableKind::CONSTANT) {
      entries->add(list({idItem(format, id), ascii(""), ascii(""), ascii(""), ascii(""), ascii("")}));
      continue;
    }
    const auto limit = [&](const std::optional<double>& bound) -> SecsFormatPtr {
      // A missing bound is sent as an empty item of the constant's type. A bound on a type that is
      // not numeric is written as text with six decimals, so 2.5 becomes 2.500000, while an
      // integer type rounds it through numberItem().
      if (!bound) return emptyValueItem(constant->valueType);
      return isNumeric(constant->valueType) ? numberItem(*bound, constant->valueType) : ascii(std::to_string(*bound));
    };
    const auto defaultValue = constant->defaultValue ? constant->defaultValue->clone() : emptyValueItem(constant->valueType);
    entries->add(list({idItem(format, id), ascii(constant->name), limit(constant->minimum), limit(constant->maximum),
                       defaultValue, ascii(constant->units)}));
  }
  return detail::replyTo(request, 30, entries);
}

}  // namespace corvane::gem::equipment
