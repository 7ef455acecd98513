#include "engine/runtime/gem_startup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/gem/id_formats.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/item_values.h"
#include "engine/secs/secs_format_binary.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::runtime {

namespace detail {

// What a checked step expects of its reply and the texts of its failures: no reply bean, a bad
// status (then the status and " expected 0 "), an acknowledge not accepted (then the code and
// the tail; the second text, when given, for a code read from a reply that another bean
// decoded), a reply that cannot be read that way, and an error while sending.
struct CheckedStep {
  ConnectionStates failure;
  const char* replyBean;
  const char* ackItem;
  std::vector<std::int64_t> accepted;
  // S1F14 holds its code first in a list; the others are a single binary body.
  bool ackInList;
  bool errorLevel;
  const char* noResponse;
  const char* errorResponse;
  const char* ackError;
  const char* ackErrorDecoded;
  const char* ackTail;
  const char* invalid;
  const char* sendError;
};

}  // namespace detail

namespace {

using detail::CheckedStep;

log4cxx::LoggerPtr startupLog() { return log4cxx::Logger::getLogger("CorvaneGEMController"); }

const CheckedStep kEstablishCommunications{
    ConnectionStates::COMMUNICATION_FAILED, "EstablishCommunicationsResponse", "COMMACK", {0}, true, true,
    "No response establish communications.  Check the tool configuration.",
    "Error response to establish communications.  Check the tool configuration.Error Status ",
    "COM ACK non zero in establish communications.  Check the tool configuration.Error Status ",
    "COM ACK non zero in response to establish communications.  Check the tool configuration.Error Status ",
    " expected 0 ",
    "Response to establish communications invalid. ",
    "Unknown error sending request establish communication message.  Check the tool configuration."};

const CheckedStep kRequestOnline{
    ConnectionStates::ONLINE_FAILED, "OnlineAck", "ONLACK", {0, 2}, false, true,
    "No response request online.  Check the tool configuration.",
    "Error response to request online.  Check the tool configuration.Error Status ",
    "Online ACK error in request online.  Check the tool configuration.Error Status ",
    nullptr,
    " expected 0 or 2 ",
    "Response to request online invalid. ",
    "Unknown error sending request online message - is the tool online?"};

const CheckedStep kEnableAlarm{
    ConnectionStates::ENABLE_ALARMS_FAILED, "AlarmEnableAck", "ACKC5", {0}, false, true,
    "No response to alarm enable.  Check the tool configuration.",
    "Error response to alarm enable.  Check the tool configuration.Error Status ",
    "Alarm ACK error in alarm enable.  Check the tool configuration.Error Status ",
    nullptr,
    " expected 0",
    "Response to alarm enable invalid. ",
    "Unknown error sending alarm enable message - is the tool online?"};

// The acknowledge code of a reply that another bean decoded, read from the message itself.
std::optional<std::int64_t> decodedCode(const ORVOMessageBean& reply, bool inList) {
  const auto message = reply.getSecsMsg();
  if (!message) return std::nullopt;
  secs::SecsFormatPtr item = message->getData();
  if (inList) {
    const auto* list = dynamic_cast<const secs::SecsFormat00*>(item.get());
    item = list && !list->empty() ? list->elementAt(0) : nullptr;
  }
  if (!item || item->formatCode() != secs::FormatCode::Binary) return std::nullopt;
  return convertSecsFormat(*item)->getLongValue();
}

std::optional<std::string> textItem(const ORVOMessageBean& bean, const std::string& name) {
  const auto item = bean.getItem(name);
  if (!item) return std::nullopt;
  return convertSecsFormat(*item)->getStringValue();
}

}  // namespace

bool GemStartup::run(std::stop_token token) {
  if (!check(beans_.establishCommunications, kEstablishCommunications)) return false;
  if (!check(beans_.requestOnline, kRequestOnline)) return false;
  if (!disableSpooling(token)) return false;
  if (!enableAlarms()) return false;
  reportOperational();
  askWhoItIs();
  return true;
}

bool GemStartup::check(const MessageBeanPtr& bean, const CheckedStep& step) {
  MessageBeanPtr reply;
  try {
    reply = bean->sendMessageAndWait();
  } catch (const std::exception&) {
    controller_.disconnect();
    fail(step, step.sendError, true);
    return false;
  }
  if (!reply) {
    fail(step, step.noResponse, step.errorLevel);
    return false;
  }
  const auto status = bean->getDataSource("responseStatus")->getIntValue();
  if (status != 0) {
    fail(step, step.errorResponse + std::to_string(status) + " expected 0 ", step.errorLevel);
    return false;
  }
  const bool ownReply = reply->getName() == step.replyBean;
  const std::optional<std::int64_t> code =
      ownReply ? std::optional(convertSecsFormat(*reply->getItem(step.ackItem))->getLongValue())
               : decodedCode(*reply, step.ackInList);
  if (!code) {
    fail(step, step.invalid, step.errorLevel);
    return false;
  }
  if (std::find(step.accepted.begin(), step.accepted.end(), *code) == step.accepted.end()) {
    const char* text = !ownReply && step.ackErrorDecoded ? step.ackErrorDecoded : step.ackError;
    fail(step, text + std::to_string(*code) + step.ackTail, step.errorLevel);
    return false;
  }
  if (ownReply && step.ackInList) {
    controller_.setMDLN(textItem(*reply, "MDLN"));
    controller_.setSoftRev(textItem(*reply, "SOFTREV"));
  }
  return true;
}

void GemStartup::fail(const CheckedStep& step, const std::string& text, bool errorLevel) {
  if (errorLevel) {
    LOG4CXX_ERROR(startupLog(), text);
  } else {
    LOG4CXX_INFO(startupLog(), text);
  }
  controller_.updateConnectionStatusListeners(step.failure, text);
}

bool GemStartup::disableSpooling(std::stop_token token) {
  try {
    beans_.disableSpooling->sendMessage();
  } catch (const std::exception&) {
    LOG4CXX_INFO(startupLog(), "Error disabling spooling. Ignored.");
    return true;
  }
  if (!secs::StoppableThread::sleepFor(token, settings_.spoolingPause)) return false;
  try {
    beans_.spoolDataRequest->sendMessage();
  } catch (const std::exception&) {
    LOG4CXX_INFO(startupLog(), "Error deleting spooled data. Ignored.");
  }
  return secs::StoppableThread::sleepFor(token, settings_.spoolingPause);
}

bool GemStartup::enableAlarms() {
  struct Alarm {
    std::int64_t id;
    bool enabled;
  };
  std::int32_t format = 0;
  std::vector<Alarm> alarms;
  controller_.gemHostModel().read([&](const gem::GemHostModel& model) {
    format = model.getAlidSecsFormat();
    for (const auto& alarm : model.alids().value_or(std::vector<gem::GemAlarmVariable>{})) {
      alarms.push_back({alarm.getId(), alarm.isEnabled()});
    }
  });
  if (alarms.empty()) {
    try {
      beans_.enableAllAlarms->setItemFormat("ALID", format);
      beans_.enableAllAlarms->setItem("ALID", gem::emptyValueItem(format));
      beans_.enableAllAlarms->sendMessageAndWait();
    } catch (const std::exception&) {
      fail(kEnableAlarm, "Error enabling all alarms. Ignored.", true);
    }
    return true;
  }
  for (const auto& alarm : alarms) {
    beans_.enableAlarm->setItem("ALED", std::make_shared<secs::SecsFormat10>(alarm.enabled ? kAlarmOn : kAlarmOff));
    beans_.enableAlarm->setItemFormat("ALID", format);
    beans_.enableAlarm->setItem("ALID", gem::idItem(format, alarm.id));
    if (!check(beans_.enableAlarm, kEnableAlarm)) return false;
  }
  return true;
}

void GemStartup::reportOperational() {
  if (controller_.waitingForConfiguration() > 0) return;
  try {
    controller_.setInitializationFlag(true);
    controller_.updateConnectionStatusListeners(
        ConnectionStates::OPERATIONAL,
        "Tool IP Address:\"" + controller_.getEquipmentHostName().value_or("null") + "\" Port:" +
            std::to_string(controller_.getActivePort()) + " Device ID:" + std::to_string(controller_.getDeviceId()));
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(startupLog(), "Operational report Error: " << error.what());
  }
}

void GemStartup::askWhoItIs() {
  try {
    const auto reply = beans_.areYouThereFromHost->sendMessageAndWait();
    if (reply && reply == beans_.areYouThereResponseFromTool) {
      controller_.setMDLN(textItem(*reply, "MDLN"));
      controller_.setSoftRev(textItem(*reply, "SOFTREV"));
      return;
    }
  } catch (const std::exception&) {
    // Logged below like a missing reply.
  }
  LOG4CXX_INFO(startupLog(), "Error with \"Are You There\" message. Ignored.");
}

}  // namespace corvane::runtime
