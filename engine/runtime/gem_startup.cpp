/*
 * Runs the start-up conversation with the equipment: establish communications, go online, deal
 * with spooling, enable alarms, set up reports and events, then report the tool operational and
 * ask for its identity. run() calls the steps in order and stops at the first that returns false.
 * check() judges a reply against a CheckedStep table, while sendIgnoringFailure() tolerates a
 * missing one. Both tie the run to the session of its first message, kept in session_, and give up
 * when that link is lost. Failures reach the log and the connection status listeners through
 * fail(); a requested stop ends the run without such a report.
 */
#include "engine/runtime/gem_startup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/gem/id_formats.h"
#include "engine/runtime/connection_causes.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/item_values.h"
#include "engine/secs/session.h"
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
  // The state the listeners receive when this step fails.
  ConnectionStates failure;
  // Name of the bean expected to decode the reply. If another bean took it, the code is read from
  // the raw reply message instead.
  const char* replyBean;
  const char* ackItem;
  // Codes that let the run go on, for example 0 and 2 for the online request.
  std::vector<std::int64_t> accepted;
  // S1F14 holds its code first in a list; the others are a single binary body.
  bool ackInList = false;
  // Chooses between the error and info log for refusals and missing replies. Send errors and lost
  // links are logged as errors whatever this says, and the listeners are told either way.
  bool errorLevel = false;
  // A bean that built no message (status 4) had nothing to send: the step is skipped.
  bool skipWhenNothingSent = false;
  const char* noResponse;
  const char* errorResponse;
  const char* ackError;
  // When null, `ackError` serves both cases.
  const char* ackErrorDecoded = nullptr;
  const char* ackTail;
  const char* invalid;
  const char* sendError;
};

}  // namespace detail

namespace {

using detail::CheckedStep;

log4cxx::LoggerPtr startupLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

// skipWhenNothingSent stays false, so a first message that could not be built fails the run
// instead of being passed over.
const CheckedStep kEstablishCommunications{
    .failure = ConnectionStates::COMMUNICATION_FAILED,
    .replyBean = "EstablishCommunicationsResponse",
    .ackItem = "COMMACK",
    .accepted = {0},
    .ackInList = true,
    .errorLevel = true,
    .noResponse = "No response establish communications.  Check the tool configuration.",
    .errorResponse = "Error response to establish communications.  Check the tool configuration.Error Status ",
    .ackError = "COM ACK non zero in establish communications.  Check the tool configuration.Error Status ",
    .ackErrorDecoded =
        "COM ACK non zero in response to establish communications.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0 ",
    .invalid = "Response to establish communications invalid. ",
    .sendError = "Unknown error sending request establish communication message.  Check the tool configuration."};

// An ONLACK of 2 lets the run go on just as 0 does; a 1 fails it with "Error Status 1 expected 0
// or 2 ".
const CheckedStep kRequestOnline{
    .failure = ConnectionStates::ONLINE_FAILED,
    .replyBean = "OnlineAck",
    .ackItem = "ONLACK",
    .accepted = {0, 2},
    .errorLevel = true,
    .noResponse = "No response request online.  Check the tool configuration.",
    .errorResponse = "Error response to request online.  Check the tool configuration.Error Status ",
    .ackError = "Online ACK error in request online.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0 or 2 ",
    .invalid = "Response to request online invalid. ",
    .sendError = "Unknown error sending request online message - is the tool online?"};

// Also used to report a link lost during the spooling steps, which come just before and have no
// table of their own.
const CheckedStep kEnableAlarm{
    .failure = ConnectionStates::ENABLE_ALARMS_FAILED,
    .replyBean = "AlarmEnableAck",
    .ackItem = "ACKC5",
    .accepted = {0},
    .errorLevel = true,
    .noResponse = "No response to alarm enable.  Check the tool configuration.",
    .errorResponse = "Error response to alarm enable.  Check the tool configuration.Error Status ",
    .ackError = "Alarm ACK error in alarm enable.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0",
    .invalid = "Response to alarm enable invalid. ",
    .sendError = "Unknown error sending alarm enable message - is the tool online?"};

// Also names the failure when the link is lost while events are disabled or old reports are
// deleted, since this is the next checked step.
const CheckedStep kCreateReports{
    .failure = ConnectionStates::CREATE_REPORTS_FAILED,
    .replyBean = "CreateReportsResponse",
    .ackItem = "DRACK",
    .accepted = {0},
    .skipWhenNothingSent = true,
    .noResponse = "No response create reports.  Check the tool configuration.",
    .errorResponse = "Error response to create reports.  Check the tool configuration.Error Status ",
    .ackError = "Online ACK error in create reports.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0",
    .invalid = "Response to create reports invalid. ",
    .sendError = "Unknown error sending create reports message - is the tool online?"};

const CheckedStep kLinkReports{
    .failure = ConnectionStates::LINK_REPORTS_FAILED,
    .replyBean = "LinkReportsResponse",
    .ackItem = "LRACK",
    .accepted = {0},
    .skipWhenNothingSent = true,
    .noResponse = "No response link reports.  Check the tool configuration.",
    .errorResponse = "Error response to link reports.  Check the tool configuration.Error Status ",
    .ackError = "Error in link reports.  Check the tool configuration.Error Status ",
    .ackErrorDecoded = "Online ACK error in link reports.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0",
    .invalid = "Response to link reports invalid. ",
    .sendError = "Unknown error sending link reports message - is the tool online?"};

const CheckedStep kEnableEvents{
    .failure = ConnectionStates::ENABLE_EVENTS_FAILED,
    .replyBean = "EnableEventsResponse",
    .ackItem = "ERACK",
    .accepted = {0},
    .noResponse = "No response enable events.  Check the tool configuration.",
    .errorResponse = "Error response to enable events.  Check the tool configuration.Error Status ",
    .ackError = "Online ACK error in enable events.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0",
    .invalid = "Response to enable events invalid. ",
    .sendError = "Unknown error sending enable events message - is the tool online?"};

// Waits for the same reply bean as kEnableEvents; the failure state and some of the texts tell the
// two steps apart.
const CheckedStep kEnableAllEvents{
    .failure = ConnectionStates::ENABLE_ALL_EVENTS_FAILED,
    .replyBean = "EnableEventsResponse",
    .ackItem = "ERACK",
    .accepted = {0},
    .noResponse = "No response enable events.  Check the tool configuration.",
    .errorResponse = "Error response to enable events.  Check the tool configuration.Error Status ",
    .ackError = "Online ACK error in enable all events.  Check the tool configuration.Error Status ",
    .ackTail = " expected 0",
    .invalid = "Response to enable all events invalid. ",
    .sendError = "Unknown error sending enable all events message - is the tool online?"};

// An acknowledge code is one byte; anything else cannot be judged.
std::optional<std::int64_t> ackCode(const secs::SecsFormatPtr& item) {
  // A null item is fine here: the cast of a null pointer gives null, and the result is nullopt.
  const auto* binary = dynamic_cast<const secs::SecsFormat10*>(item.get());
  if (!binary || binary->data().size() != 1) return std::nullopt;
  return binary->data()[0];
}

// The acknowledge code of a reply that another bean decoded, read from the reply message itself.
std::optional<std::int64_t> decodedCode(const secs::SecsMsgPtr& reply, bool inList) {
  if (!reply) return std::nullopt;
  secs::SecsFormatPtr item;
  try {
    // A body that cannot be parsed becomes nullopt, so check() reports an invalid response instead
    // of letting the exception escape.
    item = reply->getDataFormats();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (inList) {
    // Takes the first element, so a list holding a one-byte 0 and then further items yields 0. An
    // empty list or a body that is no list becomes a null item, and so nullopt.
    const auto* list = dynamic_cast<const secs::SecsFormat00*>(item.get());
    item = list && !list->empty() ? list->elementAt(0) : nullptr;
  }
  return ackCode(item);
}

// Gives nullopt when the reply has no item of that name, which the callers pass on to the
// controller as it is.
std::optional<std::string> textItem(const ORVOMessageBean& bean, const std::string& name) {
  const auto item = bean.getItem(name);
  if (!item) return std::nullopt;
  return convertSecsFormat(*item)->getStringValue();
}

// A list that was never set and one that is empty both count as nothing configured.
bool holdsAny(const std::optional<std::vector<gem::GemReportVariable>>& items) { return items && !items->empty(); }

// While a run lasts only its first message may connect: a later one sent over a connection of its
// own would carry on a start-up that connection never began.
class FirstMessageConnects {
 public:
  // establishCommunications is missing from this list on purpose: it is the first message and the
  // one that may open the connection.
  explicit FirstMessageConnects(const GemHostBeans& beans) {
    for (const auto& bean : {beans.requestOnline, beans.disableSpooling, beans.spoolDataRequest, beans.enableAlarm,
                             beans.enableAllAlarms, beans.disableEvents, beans.deleteReport, beans.createReports,
                             beans.unlinkReports, beans.linkReports, beans.enableEvents, beans.enableAllEvents,
                             beans.areYouThereFromHost}) {
      // Only beans whose flag was on are remembered, so the destructor cannot switch it on for a
      // bean that had it off.
      if (!bean->getConnectOnSend()) continue;
      bean->setConnectOnSend(false);
      held_.push_back(bean);
    }
  }
  // Runs on every way out of run(), including failures, stops and exceptions, so the beans may
  // connect again afterwards.
  ~FirstMessageConnects() {
    for (const auto& bean : held_) bean->setConnectOnSend(true);
  }
  // A copy would switch the flags back on when it was destroyed, while the run was still going.
  FirstMessageConnects(const FirstMessageConnects&) = delete;
  FirstMessageConnects& operator=(const FirstMessageConnects&) = delete;

 private:
  std::vector<MessageBeanPtr> held_;
};

bool isOpen(const std::shared_ptr<secs::SecsSession>& session) {
  const auto transport = std::dynamic_pointer_cast<secs::Session>(session);
  // A session that is not a secs::Session cannot be asked for its state and counts as open.
  return !transport || transport->isOpen();
}

}  // namespace

// False means a step failed or a stop was requested; only the first is reported to the listeners.
// The last two calls cannot fail the run, because they handle their own errors.
bool GemStartup::run(std::stop_token token) {
  // Has to be a named object: a temporary would be destroyed at the end of this line and give the
  // flags back at once.
  const FirstMessageConnects onlyTheFirst(beans_);
  if (!check(beans_.establishCommunications, kEstablishCommunications)) return false;
  if (!check(beans_.requestOnline, kRequestOnline)) return false;
  if (!disableSpooling(token)) return false;
  if (!enableAlarms()) return false;
  if (!configureEvents(token)) return false;
  if (!enableAllEvents()) return false;
  reportOperational();
  askWhoItIs();
  return true;
}

// Passes only if the message was answered with status 0 and an accepted code, over the run's own
// link. The one exception is a step allowed to send nothing. Each failure is reported once, here
// or in lostLink(), so callers just return false.
bool GemStartup::check(const MessageBeanPtr& bean, const CheckedStep& step) {
  MessageBeanPtr reply;
  try {
    reply = bean->sendMessageAndWait();
  } catch (const std::exception& error) {
    // Disconnects before reporting, so the listeners hear of the failure after the controller was
    // told to drop the link.
    controller_.disconnect();
    fail(step, withCause(step.sendError, sendFailureCause(error.what())), true);
    return false;
  }
  const auto status = bean->getDataSource("responseStatus")->getIntValue();
  // Tested before the missing reply, because a bean that sent nothing has no reply either and
  // would be reported as unanswered. The link must still hold for the step to be skipped.
  if (step.skipWhenNothingSent && status == MessageNotifier::CANNOT_SEND) return onOwnLink(bean) || lostLink(step);
  // May be null, which is why the uses below guard against it.
  const auto sent = bean->getSecsMsg();
  // The step's own text names the step; the cause says what the equipment did and what to change.
  const auto cause = noReplyCause(sent.get(), static_cast<std::int32_t>(status), controller_.getDeviceId());
  if (!reply) {
    fail(step, withCause(step.noResponse, cause), step.errorLevel);
    return false;
  }
  // A reply alone is not enough: status 3, for instance, gives "Error Status 3 expected 0 "
  // followed by the cause.
  if (status != 0) {
    fail(step, withCause(step.errorResponse + std::to_string(status) + " expected 0 ", cause), step.errorLevel);
    return false;
  }
  // Decides where the code is read from, and further down which refusal text is used.
  const bool ownReply = reply->getName() == step.replyBean;
  const std::optional<std::int64_t> code = ownReply ? ackCode(reply->getItem(step.ackItem))
                                                    : decodedCode(sent ? sent->getResponseMessage() : nullptr,
                                                                  step.ackInList);
  if (!code) {
    fail(step, step.invalid, step.errorLevel);
    return false;
  }
  // Example: DRACK 1 against accepted {0} fails with "Error Status 1 expected 0".
  if (std::find(step.accepted.begin(), step.accepted.end(), *code) == step.accepted.end()) {
    const char* text = !ownReply && step.ackErrorDecoded ? step.ackErrorDecoded : step.ackError;
    fail(step, text + std::to_string(*code) + step.ackTail, step.errorLevel);
    return false;
  }
  // Checked even after a good acknowledge: if the session changed or closed meanwhile, the next
  // steps would talk to a connection that never went through this start-up.
  if (!onOwnLink(bean)) return lostLink(step);
  // In these tables ackInList is set only for establish communications, whose reply also carries
  // the identity. If another bean decoded that reply, the identity is left to askWhoItIs().
  if (ownReply && step.ackInList) {
    controller_.setMDLN(textItem(*reply, "MDLN"));
    controller_.setSoftRev(textItem(*reply, "SOFTREV"));
  }
  return true;
}

// For steps whose refusal or silence does no harm: the reply's content is not looked at, and only
// a lost link returns false. That loss is reported as a failure of `next`, the checked step that
// would have followed.
bool GemStartup::sendIgnoringFailure(const MessageBeanPtr& bean, const char* failure, const CheckedStep& next) {
  bool replied = false;
  try {
    replied = bean->sendMessageAndWait() != nullptr;
  } catch (const std::exception&) {
    // Logged below like a missing reply.
  }
  if (!replied) LOG4CXX_INFO(startupLog(), failure);
  return onOwnLink(bean) || lostLink(next);
}

bool GemStartup::onOwnLink(const MessageBeanPtr& bean) {
  const auto sent = bean->getSecsMsg();
  const auto session = sent ? sent->getSession() : nullptr;
  // The first message to get here sets the session for the run. If it had none, session_ stays
  // null and the next message sets it.
  if (!session_) {
    session_ = session;
    return true;
  }
  // A message without a session is not held against the link as long as the run's session is still
  // open.
  return (!session || session == session_) && isOpen(session_);
}

// Returns false in every case, so callers can write `onOwnLink(bean) || lostLink(step)`.
bool GemStartup::lostLink(const CheckedStep& step) {
  fail(step, step.sendError, true);
  return false;
}

// The same text goes to the log and to the listeners; errorLevel affects the log alone.
void GemStartup::fail(const CheckedStep& step, const std::string& text, bool errorLevel) {
  if (errorLevel) {
    LOG4CXX_ERROR(startupLog(), text);
  } else {
    LOG4CXX_INFO(startupLog(), text);
  }
  controller_.listeners().updateConnectionStatusListeners(step.failure, text);
}

// Sends two messages with a pause after each instead of judging their replies. Send errors are
// logged and ignored, so false means a lost link or a stop during a pause.
bool GemStartup::disableSpooling(std::stop_token token) {
  try {
    beans_.disableSpooling->sendMessage();
  } catch (const std::exception&) {
    LOG4CXX_INFO(startupLog(), "Error disabling spooling. Ignored.");
    // When disabling fails, the spooled data request and both pauses are left out and the start-up
    // moves on to the alarms.
    return onOwnLink(beans_.disableSpooling) || lostLink(kEnableAlarm);
  }
  if (!onOwnLink(beans_.disableSpooling)) return lostLink(kEnableAlarm);
  // A pause cut short returns false without calling fail(), so a stop is not reported as a failed
  // step.
  if (!secs::StoppableThread::sleepFor(token, settings_.spoolingPause)) return false;
  try {
    beans_.spoolDataRequest->sendMessage();
  } catch (const std::exception&) {
    LOG4CXX_INFO(startupLog(), "Error deleting spooled data. Ignored.");
  }
  if (!onOwnLink(beans_.spoolDataRequest)) return lostLink(kEnableAlarm);
  return secs::StoppableThread::sleepFor(token, settings_.spoolingPause);
}

bool GemStartup::enableAlarms() {
  struct Alarm {
    std::int64_t id;
    bool enabled;
  };
  std::int32_t format = 0;
  std::vector<Alarm> alarms;
  // The ids and flags are copied out first, so the transactions below run after the read has
  // returned instead of inside its callback.
  controller_.gemHostModel().read([&](const gem::GemHostModel& model) {
    format = model.getAlidSecsFormat();
    for (const auto& alarm : model.alids().value_or(std::vector<gem::GemAlarmVariable>{})) {
      alarms.push_back({alarm.getId(), alarm.isEnabled()});
    }
  });
  // With no alarms in the model, a single message with an empty ALID item stands for all of them.
  // Its reply is not judged.
  if (alarms.empty()) {
    try {
      beans_.enableAllAlarms->setItemFormat("ALID", format);
      beans_.enableAllAlarms->setItem("ALID", gem::emptyValueItem(format));
      beans_.enableAllAlarms->sendMessageAndWait();
    } catch (const std::exception&) {
      // The listeners are told of the error, but the run goes on as long as the link holds.
      fail(kEnableAlarm, "Error enabling all alarms. Ignored.", true);
    }
    return onOwnLink(beans_.enableAllAlarms) || lostLink(kEnableAlarm);
  }
  // One transaction per alarm through the same bean, so all items are set anew each time. Alarms
  // that are not enabled are sent too, with the off code. With three alarms, a refusal of the
  // second ends the run before the third is sent.
  for (const auto& alarm : alarms) {
    beans_.enableAlarm->setItem("ALED", std::make_shared<secs::SecsFormat10>(alarm.enabled ? kAlarmOn : kAlarmOff));
    beans_.enableAlarm->setItemFormat("ALID", format);
    beans_.enableAlarm->setItem("ALID", gem::idItem(format, alarm.id));
    if (!check(beans_.enableAlarm, kEnableAlarm)) return false;
  }
  return true;
}

bool GemStartup::configureEvents(std::stop_token token) {
  // Both answers come from a single read of the model, so they belong together.
  const auto [hasEvents, hasReports] = controller_.gemHostModel().read([](const gem::GemHostModel& model) {
    return std::pair(holdsAny(model.ceids()), holdsAny(model.rptids()));
  });
  // Without events the reports are left alone as well, even if the model has some.
  if (!hasEvents) return true;
  // Events go off before the reports change, so the equipment does not send events while their
  // reports are being redefined. A lost link is blamed on whichever checked step comes next.
  if (!sendIgnoringFailure(beans_.disableEvents, "Error disabling events. Ignored.",
                           hasReports ? kCreateReports : kEnableEvents)) {
    return false;
  }
  // The order matters: old reports are deleted before new ones are created, and a report must
  // exist before an event can be linked to it. Old links are cleared just before the new ones are
  // made.
  if (hasReports) {
    if (!deleteReports(token)) return false;
    if (!check(beans_.createReports, kCreateReports)) return false;
    if (!sendIgnoringFailure(beans_.unlinkReports, "Error unlinking reports. Ignored.", kLinkReports)) return false;
    if (!check(beans_.linkReports, kLinkReports)) return false;
  }
  // Comes last, so events are switched on only once their reports are in place.
  return check(beans_.enableEvents, kEnableEvents);
}

bool GemStartup::deleteReports(std::stop_token token) {
  std::int32_t format = 0;
  std::vector<std::int64_t> rptids;
  controller_.gemHostModel().read([&](const gem::GemHostModel& model) {
    format = model.getRptidSecsFormat();
    if (!model.rptids()) return;
    for (const auto& report : *model.rptids()) {
      // Reports marked as configured are not deleted.
      if (!report.isConfigured()) rptids.push_back(report.getId());
    }
  });
  for (const auto rptid : rptids) {
    // One transaction per report: a stop must not wait for all of them.
    if (token.stop_requested()) return false;
    beans_.deleteReport->setItem("RPTID", gem::idItem(format, rptid));
    // A refused deletion is ignored, so a report the equipment does not know cannot stop the
    // start-up.
    if (!sendIgnoringFailure(beans_.deleteReport, "Error deleting reports. Ignored.", kCreateReports)) return false;
  }
  return true;
}

bool GemStartup::enableAllEvents() {
  const bool enableAll =
      controller_.gemHostModel().read([](const gem::GemHostModel& model) { return model.isEnableAllEvents(); });
  // Counts as passed without sending anything when the model does not ask for all events.
  return !enableAll || check(beans_.enableAllEvents, kEnableAllEvents);
}

void GemStartup::reportOperational() {
  // While configuration is still awaited nothing is announced and the flag stays as it was, yet
  // run() carries on and returns true.
  if (controller_.waitingForConfiguration() > 0) return;
  try {
    // Set before the listeners are called, so one that looks at the flag already finds it true.
    controller_.setInitializationFlag(true);
    controller_.listeners().updateConnectionStatusListeners(
        ConnectionStates::OPERATIONAL,
        "Tool IP Address:\"" + controller_.getEquipmentHostName().value_or("null") + "\" Port:" +
            std::to_string(controller_.getActivePort()) + " Device ID:" + std::to_string(controller_.getDeviceId()));
  } catch (const std::exception& error) {
    // An exception from a listener ends up here and does not undo the start-up.
    LOG4CXX_ERROR(startupLog(), "Operational report Error: " << error.what());
  }
}

void GemStartup::askWhoItIs() {
  try {
    const auto reply = beans_.areYouThereFromHost->sendMessageAndWait();
    // Compares pointers: only the expected reply bean has the two items decoded. A missing item
    // hands nullopt to the setter, in place of what the first step may have stored.
    if (reply && reply == beans_.areYouThereResponseFromTool) {
      controller_.setMDLN(textItem(*reply, "MDLN"));
      controller_.setSoftRev(textItem(*reply, "SOFTREV"));
      return;
    }
  } catch (const std::exception&) {
    // Logged below like a missing reply.
  }
  // Reached after an exception, a missing reply or a reply taken by another bean; the identity
  // then stays as the first step left it.
  LOG4CXX_INFO(startupLog(), "Error with \"Are You There\" message. Ignored.");
}

}  // namespace corvane::runtime
