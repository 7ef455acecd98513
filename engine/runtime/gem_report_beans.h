// The host beans that take the equipment's reports: alarms (S5F1), events (S6F11, and the
// S6F16 replies to an event report request), individual reports (S6F20), status variables
// (S1F4) and trace data (S6F1), each decoded against the controller's GEM model and delivered
// to its ReportSink, with the acknowledgement beans the controller answers them with, and the
// two requests the host sends for them (S6F15, S2F23). A DecodingBean recognises its message
// when its decoder checks it (nothing changes) and publishes when its decoder publishes it,
// so the dispatch can send the acknowledgement between the two. Made once per controller and
// owned by it; the decoders refer to the controller's model holder and sink, which outlive the
// beans. Like every bean they may be used from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/gem/event_report_decoder.h"
#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/report_writes.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/runtime/trace_initialization_send.h"

namespace corvane::runtime {

class DecodingBean : public ORVOInMessageBean {
 public:
  struct Decoding {
    // Whether the message is this bean's; `log` writes why not.
    std::function<bool(secs::SecsMsg&, bool log)> check;
    // Decodes again and publishes; false when the message is not this bean's after all.
    std::function<bool(secs::SecsMsg&)> publish;
    // The message in words for the wire log, when it decodes; none for a bean that cannot say.
    std::function<std::optional<std::string>(secs::SecsMsg&)> describe = nullptr;
  };

  // `answer` (may be null) is what the controller answers the message with.
  DecodingBean(std::string name, int stream, int function, bool wBit, Decoding decoding, MessageBeanPtr answer);

  [[nodiscard]] bool receiveMessage(const secs::SecsMsgPtr& message, ReceiveOptions options) override;
  MessageBeanPtr getResponseMessage() override { return answer_; }
  std::optional<std::string> describeMessage(secs::SecsMsg& message) override;
  // The bean's own value holds no fields.
  std::string toJSONString() const override { return "{}"; }

 protected:
  [[nodiscard]] virtual bool decodeAndPublish(secs::SecsMsg& message) { return decoding_.publish(message); }

 private:
  const Decoding decoding_;
  const MessageBeanPtr answer_;
};

// The event bean: a fully decoded S6F11 also sets its own outputs, "LastEvent" (the CEID) and
// "LastEventName", and keeps the event's JSON text, which becomes its value when the controller
// notifies it of the message (like every bean's JSON value, so it is published once per event).
class EventMessageBean final : public DecodingBean {
 public:
  static constexpr std::string_view LAST_EVENT = "LastEvent";
  static constexpr std::string_view LAST_EVENT_NAME = "LastEventName";

  EventMessageBean(gem::EventReportDecoder decoder, MessageBeanPtr answer);

  // The last event's JSON text, "{}" before the first.
  std::string toJSONString() const override;

 protected:
  void setUpOutputs() override;
  [[nodiscard]] bool decodeAndPublish(secs::SecsMsg& message) override;

  template <class Bean, class... Args>
  friend std::shared_ptr<Bean> makeMessageBean(Args&&... args);

 private:
  gem::EventReportDecoder decoder_;
  mutable std::mutex jsonMutex_;
  std::string lastJson_ = "{}";
};

// A request whose reply the controller hands to a bean of its own.
class ReportRequestBean final : public ORVOOutMessageBean {
 public:
  ReportRequestBean(std::string name, std::shared_ptr<const BeanDescription> description, MessageBeanPtr replyBean)
      : ORVOOutMessageBean(std::move(name), std::move(description)), replyBean_(std::move(replyBean)) {}
  MessageBeanPtr getResponseMessage() override { return replyBean_; }

 private:
  const MessageBeanPtr replyBean_;
};

struct GemReportBeans {
  std::shared_ptr<TraceInitializationSend> traceInitializationSend;  // S2F23 W
  MessageBeanPtr alarm;                        // S5F1, answered by AlarmAck (S5F2)
  MessageBeanPtr eventMessage;                 // S6F11, answered by EventMessageACK (S6F12)
  MessageBeanPtr traceData;                    // S6F1, answered by TraceDataACK (S6F2)
  MessageBeanPtr eventMinimumMessage;          // S6F11 of any model, answered by EventMessageACK
  MessageBeanPtr eventReportRequest;           // S6F15 W: CEID
  MessageBeanPtr eventReportData;              // S6F16
  MessageBeanPtr individualReportData;         // S6F20
  MessageBeanPtr selectedEquipmentStatusData;  // S1F4
  // S5F1, S6F11 and S6F1 that fit their structure but that no decoder could use, answered
  // with a non-zero ACKC5 or ACKC6 and publishing nothing.
  MessageBeanPtr unusableAlarm;
  MessageBeanPtr unusableEventMessage;
  MessageBeanPtr unusableTraceData;

  static GemReportBeans make(gem::GemHostModelHolder& model, gem::ReportSink& sink);
  // In the order the controller lists them.
  CorvaneController::BeanList list() const;
  // The beans of list() the controller answers itself.
  CorvaneController::BeanList autoResponses() const;
};

}  // namespace corvane::runtime
