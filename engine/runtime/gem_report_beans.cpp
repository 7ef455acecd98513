/*
 * Builds the beans that receive the equipment's reports, publish them and name the reply each one
 * gets. A DecodingBean holds functions wrapped around a decoder. Its receiveMessage() filters on
 * stream and function, then runs either the check or the publishing pass, as the caller's options
 * ask. GemReportBeans::make() wires the beans to one model holder and one sink. The order in
 * list() is part of the behaviour: full decoders first, then the looser event bean, then the beans
 * that refuse what is left.
 */
#include "engine/runtime/gem_report_beans.h"

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/gem/alarm_report_decoder.h"
#include "engine/gem/individual_report_decoder.h"
#include "engine/gem/status_variable_decoder.h"
#include "engine/gem/trace_decoder.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

// The logger is looked up on the first call and kept; later calls get a reference to the same
// pointer.
const log4cxx::LoggerPtr& beanLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kMessageBeanInfo));
  return instance;
}

using gem::EventReportMatch;

// Makes a new description on every call, so beans built through it never share one. Without `body`
// the field stays empty.
std::shared_ptr<BeanDescription> describe(std::string name, int stream, int function, bool wBit,
                                          BeanDirection direction, std::optional<ItemField> body = std::nullopt) {
  auto d = std::make_shared<BeanDescription>();
  d->name = std::move(name);
  d->stream = stream;
  d->function = function;
  d->replyBit = wBit;
  d->direction = direction;
  d->body = std::move(body);
  return d;
}

constexpr std::uint8_t kAccepted = 0;
// Any non-zero code says "not accepted"; the equipment is owed no more detail than that.
constexpr std::uint8_t kNotAccepted = 1;

// An acknowledgement: the reply function with a one-byte binary code.
MessageBeanPtr acknowledgement(std::string name, int stream, int function, std::string code,
                               std::uint8_t value = kAccepted) {
  // The reply bit is off because an acknowledgement ends its transaction. With the default value,
  // AlarmAck is an S5F2 whose ACKC5 item is the single byte 0. `name` is copied here because the
  // next line still moves it.
  auto d = describe(name, stream, function, false, BeanDirection::Out,
                    ItemField::item(std::move(code), std::make_shared<secs::SecsFormat10>(value)));
  return makeDescribedBean(std::move(name), std::move(d));
}

// Every function gets its own copy of the decoder, so the passes share only what the copies
// themselves refer to. The publishing one is `mutable` because it calls publish() on its copy,
// which a const capture would allow only for a const publish().
template <class Decoder>
DecodingBean::Decoding decodingOf(Decoder decoder) {
  DecodingBean::Decoding decoding{[decoder](secs::SecsMsg& message, bool log) { return decoder.check(message, log); },
                                  [decoder](secs::SecsMsg& message) mutable { return decoder.publish(message); }};
  // Settled at compile time: a decoder without describe() leaves the function empty, and
  // describeMessage() then answers nullopt.
  if constexpr (requires(secs::SecsMsg& message) { decoder.describe(message); }) {
    decoding.describe = [decoder](secs::SecsMsg& message) { return decoder.describe(message); };
  }
  return decoding;
}

// Leave `answer` null for a message that is itself a reply, such as S6F20 or S1F4, which gets no
// answer.
MessageBeanPtr decodingBean(std::string name, int stream, int function, bool wBit, DecodingBean::Decoding decoding,
                            MessageBeanPtr answer = nullptr) {
  return makeMessageBean<DecodingBean>(std::move(name), stream, function, wBit, std::move(decoding),
                                       std::move(answer));
}

// Whether the body fits its message's structure: a report no decoder takes but that fits was
// read and could not be used (a zero-length or text id), one that does not fit is illegal data
// and left to the transport's S9F7.
bool fitsItsStructure(secs::SecsMsg& message) {
  // A null result counts as not fitting, just like a SecsException. Other exceptions pass through
  // to the caller.
  try {
    return message.getData() != nullptr;
  } catch (const secs::SecsException&) {
    return false;
  }
}

// Takes, last of all, a report that fits its structure and that no decoder could use: it is
// answered with `refusal` and publishes nothing.
MessageBeanPtr refusingBean(std::string name, int stream, int function, MessageBeanPtr refusal) {
  // Both passes test the structure, so publishing without an earlier check still turns away
  // illegal data. The check ignores its `log` argument, which keeps the message below to the
  // publishing pass.
  return decodingBean(std::move(name), stream, function, true,
                      {[](secs::SecsMsg& message, bool) { return fitsItsStructure(message); },
                       [](secs::SecsMsg& message) {
                         if (!fitsItsStructure(message)) return false;
                         LOG4CXX_INFO(beanLog(),
                                      "S" << message.getStream() << "F" << message.getFunction()
                                          << " not accepted: no decoder can use its items");
                         // True means the message was taken, although nothing reached the sink.
                         return true;
                       }},
                      std::move(refusal));
}

}  // namespace

// The base class arguments both copy `name`. Arguments are evaluated in no fixed order, so moving
// it into one could leave the other with an empty name.
DecodingBean::DecodingBean(std::string name, int stream, int function, bool wBit, Decoding decoding,
                           MessageBeanPtr answer)
    : ORVOInMessageBean(name, describe(name, stream, function, wBit, BeanDirection::In)),
      decoding_(std::move(decoding)),
      answer_(std::move(answer)) {}

// A null message or one of another stream or function is turned down before a decoder sees it.
// `logMatching` matters to the checking pass alone.
bool DecodingBean::receiveMessage(const secs::SecsMsgPtr& message, ReceiveOptions options) {
  if (!message || message->getStream() != getStream() || message->getFunction() != getFunction()) return false;
  return options.publish ? decodeAndPublish(*message) : decoding_.check(*message, options.logMatching);
}

std::optional<std::string> DecodingBean::describeMessage(secs::SecsMsg& message) {
  // The empty function is tested first, because calling an empty std::function throws.
  if (!decoding_.describe || message.getStream() != getStream() || message.getFunction() != getFunction())
    return std::nullopt;
  return decoding_.describe(message);
}

// The publish function is null because decodeAndPublish() is overridden here and never calls it;
// an override that fell back to the base version would throw. The check accepts only DECODED, so a
// weaker match is left for another S6F11 bean.
EventMessageBean::EventMessageBean(gem::EventReportDecoder decoder, MessageBeanPtr answer)
    : DecodingBean("EventMessage", 6, 11, true,
                   {[decoder](secs::SecsMsg& message, bool log) {
                      return decoder.check(message, log) == EventReportMatch::DECODED;
                    },
                    nullptr,
                    [decoder](secs::SecsMsg& message) { return decoder.describe(message); }},
                   std::move(answer)),
      decoder_(decoder) {}

void EventMessageBean::setUpOutputs() {
  DecodingBean::setUpOutputs();
  auto lastEvent = std::make_shared<dataflow::LongValueObject>(int64_t{0});
  // Bad quality marks the initial 0 as no real CEID until the first event is published.
  lastEvent->setQuality(dataflow::ValueObjectInterface::QUALITY_BAD);
  std::static_pointer_cast<dataflow::DataSource::Writable>(ensureOutput(std::string(LAST_EVENT)))
      ->setValueObject(lastEvent);
  std::static_pointer_cast<dataflow::DataSource::Writable>(ensureOutput(std::string(LAST_EVENT_NAME)))
      ->setValueObject(std::make_shared<dataflow::StringValueObject>(""));
}

std::string EventMessageBean::toJSONString() const {
  // The text is copied under the lock, since a message may replace it on another thread meanwhile.
  const std::lock_guard lock(jsonMutex_);
  return lastJson_;
}

bool EventMessageBean::decodeAndPublish(secs::SecsMsg& message) {
  const gem::EventPublication publication = decoder_.publish(message);
  // A match that is neither DECODED nor NONE returns true, so the message counts as taken, but the
  // outputs and the JSON text keep the values of the last decoded event.
  if (publication.match != EventReportMatch::DECODED) return publication.match != EventReportMatch::NONE;
  // The bean's own value follows when the controller notifies it of the message, once per event.
  {
    // Swapped in rather than assigned: an assignment keeps the old text's buffer, so one large
    // event would hold its size in the bean for good.
    std::string json = publication.json;
    // Locked after `json` is declared, so the lock is released first and the old text, now in
    // `json`, is freed outside it.
    const std::lock_guard lock(jsonMutex_);
    lastJson_.swap(json);
  }
  // Each output on its own: one that fails must not keep the others.
  const auto attempt = [](std::string_view what, auto&& write) {
    try {
      write();
    } catch (const std::exception& error) {
      LOG4CXX_INFO(beanLog(), "Error Publishing " << what << ": " << error.what());
    }
  };
  attempt(LAST_EVENT, [&] { publish(std::string(LAST_EVENT), publication.ceid); });
  attempt(LAST_EVENT_NAME, [&] { publish(std::string(LAST_EVENT_NAME), std::string_view(publication.eventName)); });
  // Still true when an output failed above: the event itself was decoded, and the failure is only
  // logged.
  return true;
}

GemReportBeans GemReportBeans::make(gem::GemHostModelHolder& model, gem::ReportSink& sink) {
  using enum BeanDirection;
  GemReportBeans beans;
  // Copied into the functions of three beans: EventMessage, EventMinimumMessage and
  // EventReportData.
  gem::EventReportDecoder events(model, sink);
  // One acknowledgement bean serves both S6F11 beans, so a partly matched event gets the same code
  // 0 as a decoded one.
  const auto eventAck = acknowledgement("EventMessageACK", 6, 12, "ACKC6");

  beans.traceInitializationSend = makeMessageBean<TraceInitializationSend>(model);
  beans.alarm = decodingBean("Alarm", 5, 1, true, decodingOf(gem::AlarmReportDecoder(model, sink)),
                             acknowledgement("AlarmAck", 5, 2, "ACKC5"));
  beans.eventMessage = makeMessageBean<EventMessageBean>(events, eventAck);
  beans.traceData = decodingBean("TraceData", 6, 1, true, decodingOf(gem::TraceDecoder(model, sink)),
                                 acknowledgement("TraceDataACK", 6, 2, "ACKC6"));
  // Accepts every match but NONE, which includes DECODED. It must therefore stand behind
  // EventMessage in the lists, or it could take events that should set LastEvent.
  beans.eventMinimumMessage = decodingBean(
      "EventMinimumMessage", 6, 11, true,
      {[events](secs::SecsMsg& message, bool log) { return events.check(message, log) != EventReportMatch::NONE; },
       [events](secs::SecsMsg& message) mutable {
         return events.publish(message).match != EventReportMatch::NONE;
       }},
      eventAck);
  beans.eventReportData = decodingBean(
      "EventReportData", 6, 16, false,
      {[events](secs::SecsMsg& message, bool log) { return events.check(message, log) == EventReportMatch::DECODED; },
       // A reply reaches this bean without a check first, so an undecodable one is refused here.
       [events](secs::SecsMsg& message) mutable {
         // The && keeps publish() from running unless the check found a full match, so a partial
         // S6F16 has no effect on the sink.
         return events.check(message, false) == EventReportMatch::DECODED &&
                events.publish(message).match == EventReportMatch::DECODED;
       }});
  // Must be made after eventReportData, whose pointer is copied here as the reply bean; earlier it
  // would still be null. The CEID starts as a four-byte unsigned 0 until it is set.
  beans.eventReportRequest = makeMessageBean<ReportRequestBean>(
      "EventReportRequest",
      describe("EventReportRequest", 6, 15, true, Out,
               ItemField::item("CEID", std::make_shared<secs::SecsFormat54>(std::uint32_t{0}))),
      beans.eventReportData);
  beans.individualReportData =
      decodingBean("IndividualReportData", 6, 20, false, decodingOf(gem::IndividualReportDecoder(model, sink)));
  beans.selectedEquipmentStatusData = decodingBean("SelectedEquipmentStatusData", 1, 4, false,
                                                   decodingOf(gem::StatusVariableDecoder(model, sink)));
  // Same S5F2 as AlarmAck, but with 1 in ACKC5 instead of 0. The separate name keeps the two beans
  // apart.
  beans.unusableAlarm =
      refusingBean("UnusableAlarm", 5, 1, acknowledgement("AlarmRefusal", 5, 2, "ACKC5", kNotAccepted));
  beans.unusableEventMessage =
      refusingBean("UnusableEventMessage", 6, 11, acknowledgement("EventMessageRefusal", 6, 12, "ACKC6", kNotAccepted));
  beans.unusableTraceData =
      refusingBean("UnusableTraceData", 6, 1, acknowledgement("TraceDataRefusal", 6, 2, "ACKC6", kNotAccepted));
  return beans;
}

CorvaneController::BeanList GemReportBeans::list() const {
  // The refusing beans come last: they take only what every decoder before them left.
  return {traceInitializationSend, alarm,           eventMessage,         traceData,
          eventMinimumMessage,     eventReportRequest, eventReportData,   individualReportData,
          selectedEquipmentStatusData, unusableAlarm, unusableEventMessage, unusableTraceData};
}

// Each bean here was made with an answer. The requests and the beans for S6F16, S6F20 and S1F4 are
// left out. The order follows list(), so the refusing beans stay last here too.
CorvaneController::BeanList GemReportBeans::autoResponses() const {
  return {alarm, eventMessage, traceData, eventMinimumMessage, unusableAlarm, unusableEventMessage, unusableTraceData};
}

}  // namespace corvane::runtime
