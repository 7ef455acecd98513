/*
 * Keeps the values of one described message and moves them between the data flow and the wire. The
 * description's nodes and the bean's values stand in two parallel lists in tree order, so one
 * index serves both. A received message is matched against the tree, then its values replace the
 * bean's and go to the outputs. An outgoing one is built from the values and handed to the
 * controller's session, and its outcome returns through responseReceived to the status outputs and
 * to a sender that waits. Values, sending, waiting and listeners have a mutex each; publishing and
 * sending run without the values' mutex.
 */
#include "engine/runtime/orvo_message_bean.h"

#include <algorithm>
#include <iostream>
#include <map>

#include <log4cxx/logger.h>

#include "engine/common/json_text.h"
#include "engine/common/log_categories.h"
#include "engine/common/scope_exit.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/embedding/debug_print.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/bean_instances.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/detail/tool_helpers.h"
#include "engine/runtime/item_values.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/logged_text.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {

using dataflow::ValueObjectPtr;
using secs::SecsFormatPtr;
using secs::SecsMsgPtr;

namespace {

log4cxx::LoggerPtr infoLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kMessageBeanInfo));
  return instance;
}

// One flag for the whole process, not one per bean.
std::atomic<bool> gemFlag{false};

// The property is read at each call, so sendMessageEvent follows a later change, while start()
// uses it once to choose the trigger edge.
bool resetTrigger() {
  const auto text = embedding::EngineProperties::global().get("corvane.resetsendmessagetrigger");
  return text && embedding::EngineProperties::isTrueText(*text);
}

std::string lowerCase(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for a negative char, which any byte
  // above 0x7F can be.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Shared reply beans of auto-answered messages, by reply-bean name.
struct ReplyTable {
  // Guards beans; the static methods that reach the table take it for each access.
  std::mutex mutex;
  std::map<std::string, MessageBeanPtr> beans;
  static ReplyTable& instance() {
    static ReplyTable table;
    return table;
  }
};

// Fixed locations of the item in-ports: a field's value, and its format.
constexpr int32_t kItemLocation = 1000;
// Each field has two locations, so the field of index 2 has its value at 1002 and its format at
// 100002. The two ranges stay apart as long as a message has no more than 99000 fields.
constexpr int32_t kFormatLocation = 100000;

// Forwards a transaction's outcome to the bean that sent the message.
class ReplyListener final : public secs::MessageResponseInterface {
 public:
  // The bean is held weakly, so an open transaction does not keep it alive; an outcome that
  // arrives after the bean is gone is answered with false.
  explicit ReplyListener(std::weak_ptr<ORVOMessageBean> bean) : bean_(std::move(bean)) {}
  bool responseReceived(secs::TransactionStatus status, const SecsMsgPtr& primary,
                        const SecsMsgPtr& response) override {
    const auto bean = bean_.lock();
    return bean && bean->responseReceived(status, primary, response);
  }

 private:
  std::weak_ptr<ORVOMessageBean> bean_;
};

}  // namespace

// The default values are cloned because the description is shared and const, while each bean
// changes its own values. The nodes are plain pointers, so the bean holds on to the description
// for as long as it lives.
ORVOMessageBean::ORVOMessageBean(std::string name, std::shared_ptr<const BeanDescription> description)
    : PublishBean(std::move(name)), description_(std::move(description)) {
  setPrimaryOutPortName(std::string(OWN_VALUE_NAME));
  if (description_) {
    fieldNodes_ = description_->fields();
    for (const auto* node : fieldNodes_) fields_.push_back(node->defaultValue->clone());
  }
}

ORVOMessageBean::~ORVOMessageBean() = default;

// Has to run before a status is written or a listener is added, since those use the output
// pointers set here. The value starts as an empty JSON object of bad quality, until notifyReceive
// sets the text of a real message.
void ORVOMessageBean::setUpOutputs() {
  responseStatus_ = ensureOutput("responseStatus");
  goodStatus_ = ensureOutput("goodStatus");
  errorStatus_ = ensureOutput("errorStatus");
  auto initial = std::make_shared<dataflow::StringValueObject>("{}");
  initial->setQuality(dataflow::ValueObjectInterface::QUALITY_BAD);
  storeCurrentValue(initial);
}

std::string ORVOMessageBean::getClassName() const {
  return description_ ? description_->name : "ORVOMessageBean";
}

int ORVOMessageBean::getStream() const { return description_ ? description_->stream : 0; }
int ORVOMessageBean::getFunction() const { return description_ ? description_->function : 0; }

// ---- properties ----

void ORVOMessageBean::setControllerName(const std::string& name) {
  {
    const std::lock_guard lock(fieldsMutex_);
    controllerName_ = name;
    // The cached controller was found under the old name; dropping it makes the next
    // resolveController look up the new one.
    controller_.reset();
  }
  applySpecialMessageRules();
}

// Only S2F41 and S2F49 may be judged as host commands. For any other message the flag is forced
// off, even if it was set before; this method does not turn it on.
void ORVOMessageBean::applySpecialMessageRules() {
  if (getStream() != 2 || (getFunction() != 41 && getFunction() != 49)) handleAsHostMessage_.store(false);
}

std::string ORVOMessageBean::getControllerName() const {
  const std::lock_guard lock(fieldsMutex_);
  return controllerName_;
}

// Returns the cached controller while it lives and otherwise looks it up by name, so a controller
// that registers late is found by a later call. Throws SecsException when the name is unknown; a
// caller that can do without a controller must catch it.
std::shared_ptr<CorvaneController> ORVOMessageBean::resolveController() {
  const std::lock_guard lock(fieldsMutex_);
  if (auto known = controller_.lock()) return known;
  auto found = CorvaneController::findController(controllerName_);
  if (!found) throw secs::SecsException(controllerName_ + " does not yet exist");
  controller_ = found;
  return found;
}

SecsMsgPtr ORVOMessageBean::getSecsMsg() const {
  const std::lock_guard lock(fieldsMutex_);
  return secsMsg_;
}

void ORVOMessageBean::setSecsMsg(SecsMsgPtr message) {
  const std::lock_guard lock(fieldsMutex_);
  secsMsg_ = std::move(message);
}

std::shared_ptr<dataflow::DataSourceContainer> ORVOMessageBean::getPublishedAccessorContainer() const {
  return detail::toolContainer(getControllerName());
}

void ORVOMessageBean::setGemCompliant(bool on) { gemFlag.store(on); }
bool ORVOMessageBean::gemCompliant() { return gemFlag.load(); }

// ---- item fields ----

std::size_t ORVOMessageBean::fieldIndex(const std::string& name) const {
  // Names match without regard to case and the first match wins. The index returned is valid for
  // both fieldNodes_ and fields_.
  const std::string key = lowerCase(name);
  for (std::size_t i = 0; i < fieldNodes_.size(); ++i) {
    if (lowerCase(fieldNodes_[i]->name) == key) return i;
  }
  throw dataflow::BadParameterException("\"" + name + "\" is not an item of " + getClassName());
}

void ORVOMessageBean::checkFieldValue(std::size_t index, const dataflow::ValueObjectInterface& value) const {
  // Only text is checked here; a value of another type is left to the conversion in itemFromValue.
  if (value.getType() != dataflow::ValueObjectInterface::STRINGTYPE) return;
  secs::FormatCode format;
  {
    const std::lock_guard lock(fieldsMutex_);
    format = fields_[index]->formatCode();
  }
  const auto refuse = [&](const std::string& why) {
    throw dataflow::ORVOUpdateFailedException("The text for the item \"" + fieldNodes_[index]->name + "\" of " +
                                                  getName() + " " + why + "; the item is unchanged",
                                              dataflow::Connector::UPDATE_FAILED);
  };
  // A list is written as its JSON text; a blank one holds no list at all.
  if (format == secs::FormatCode::List && common::javaTrim(value.getStringValue()).empty()) {
    refuse("is blank, not the JSON text of a list");
  }
  if (format != secs::FormatCode::Ascii) return;
  // Text that was not UTF-8 arrives with U+FFFD in place of its bad bytes, which is no ASCII
  // either, so it is refused here rather than sent altered.
  const std::string text = value.getStringValue();
  // Finds the first byte outside ASCII. For the UTF-8 text "abcé" that is 0xC3 at offset 3, and
  // the two halves of the byte, 12 and 3, pick the digits C and 3. The offset counts bytes, not
  // characters.
  const auto outside = std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
  if (outside == text.end()) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(*outside);
  refuse(std::string("is not ASCII (byte 0x") + kHex[byte >> 4] + kHex[byte & 0x0F] + " at offset " +
         std::to_string(outside - text.begin()) + ")");
}

void ORVOMessageBean::checkSetting(std::string_view inPort, const dataflow::ValueObjectInterface& value) const {
  // Tests a value for a port without storing it. With three fields only locations 1000 to 1002 are
  // checked; unknown ports, inherited ports and the format ports pass straight through.
  const auto location = getStaticLocationFor(inPort);
  if (!location || *location < kItemLocation || *location >= kItemLocation + static_cast<int32_t>(fieldNodes_.size())) {
    return;
  }
  checkFieldValue(static_cast<std::size_t>(*location - kItemLocation), value);
}

SecsFormatPtr ORVOMessageBean::getItem(const std::string& name) const {
  const std::size_t index = fieldIndex(name);
  const std::lock_guard lock(fieldsMutex_);
  // The caller gets a copy, so changing it does not alter the bean and needs no lock.
  return fields_[index]->clone();
}

// The item is stored as given, with no copy and no check against the field's format, so its own
// format becomes the field's. It must not be null, because other methods dereference the entry.
void ORVOMessageBean::setItem(const std::string& name, SecsFormatPtr item) {
  const std::size_t index = fieldIndex(name);
  const std::lock_guard lock(fieldsMutex_);
  fields_[index] = std::move(item);
}

int ORVOMessageBean::getItemFormat(const std::string& name) const {
  const std::size_t index = fieldIndex(name);
  const std::lock_guard lock(fieldsMutex_);
  return secs::formatNumber(fields_[index]->formatCode());
}

// The new format governs later conversions and the messages built from this field. Matching a
// received message still compares with the format in the description, which does not change.
void ORVOMessageBean::setItemFormat(const std::string& name, int formatNumber) {
  const std::size_t index = fieldIndex(name);
  const auto code = secs::formatCodeFromNumber(formatNumber);
  if (!code) {
    throw dataflow::BadParameterException("Format " + std::to_string(formatNumber) + " is not valid");
  }
  const std::lock_guard lock(fieldsMutex_);
  // Returning early keeps the present value exactly as it is instead of passing it through a
  // conversion and back.
  if (fields_[index]->formatCode() == *code) return;
  // A new format starts from the old value where it converts, else from the format's zero.
  SecsFormatPtr converted;
  try {
    converted = itemFromValue(*code, *convertSecsFormat(*fields_[index]));
  } catch (const std::exception&) {
    converted = secs::createSecsFormat(*code);
  }
  fields_[index] = std::move(converted);
}

std::optional<int32_t> ORVOMessageBean::getStaticLocationFor(std::string_view inPortName) const {
  // Inherited ports come first, so a field cannot take over the name of one. For a field "ACK" at
  // index 1, "ack" gives 1001 and "ACKFormat" gives 100001; the lookup ignores case.
  if (auto base = PublishBean::getStaticLocationFor(inPortName)) return base;
  const std::string key = lowerCase(std::string(inPortName));
  for (std::size_t i = 0; i < fieldNodes_.size(); ++i) {
    const std::string field = lowerCase(fieldNodes_[i]->name);
    if (key == field) return kItemLocation + static_cast<int32_t>(i);
    if (key == field + "format") return kFormatLocation + static_cast<int32_t>(i);
  }
  return std::nullopt;
}

void ORVOMessageBean::valueChanged(int32_t location, const dataflow::ValueChangedEvent& event) {
  const auto count = static_cast<int32_t>(fieldNodes_.size());
  const ValueObjectPtr& value = event.getValueObject();
  // Locations outside both field ranges, and events without a value, fall through to the base
  // class.
  if (location >= kItemLocation && location < kItemLocation + count && value) {
    const auto index = static_cast<std::size_t>(location - kItemLocation);
    checkFieldValue(index, *value);
    secs::FormatCode format;
    {
      const std::lock_guard lock(fieldsMutex_);
      format = fields_[index]->formatCode();
    }
    // Converted before the lock is taken and before the field is touched, so a conversion that
    // throws leaves the old item in place.
    auto item = itemFromValue(format, *value);
    const std::lock_guard lock(fieldsMutex_);
    fields_[index] = std::move(item);
    return;
  }
  if (location >= kFormatLocation && location < kFormatLocation + count && value) {
    setItemFormat(fieldNodes_[static_cast<std::size_t>(location - kFormatLocation)]->name,
                  value->getIntValue());
    return;
  }
  PublishBean::valueChanged(location, event);
}

const dataflow::PropertyTable& ORVOMessageBean::getPropertyTable() const {
  // One table serves all beans, so it holds only the ports and properties they have in common. The
  // item ports differ by description and are resolved by getStaticLocationFor instead.
  static const dataflow::PropertyTable table =
      dataflow::PropertyTable()
          .addInPort("valueInput", &dataflow::Manipulator::valueInput)
          .addInPort("sendMessage", &ORVOMessageBean::sendMessageEvent)
          .addProperty("controllerPort", &ORVOMessageBean::getControllerPort,
                       &ORVOMessageBean::setControllerPort)
          .addProperty("peepOnly", &ORVOMessageBean::getPeepOnly, &ORVOMessageBean::setPeepOnly)
          .addProperty("connectOnSend", &ORVOMessageBean::getConnectOnSend,
                       &ORVOMessageBean::setConnectOnSend)
          .addProperty("triggerEdge", &ORVOMessageBean::getTriggerEdge,
                       &ORVOMessageBean::setTriggerEdge);
  return table;
}

// ---- text forms ----

std::string ORVOMessageBean::toString() const {
  return getName() + " (S" + std::to_string(getStream()) + "F" + std::to_string(getFunction()) + ")";
}

std::string ORVOMessageBean::toJSONString(const std::string& key, const secs::SecsFormat& item) {
  std::string text = "\"";
  common::appendEscapedJSON(text, key);
  text += "\":";
  text += secs::JSONEncodeDecode::secsFormatToJSON(item);
  return text;
}

std::string ORVOMessageBean::toJSONString() const {
  if (!description_) return "{}";
  std::string text = "{\n";
  bool first = true;
  // Held for the whole loop, so the text shows the fields of one moment and not a mix of two
  // messages.
  const std::lock_guard lock(fieldsMutex_);
  for (std::size_t i = 0; i < fieldNodes_.size(); ++i) {
    // Unpublished fields are left out. The separator is written before each field but the first,
    // so skipping one leaves no stray comma.
    if (!fieldNodes_[i]->published) continue;
    if (!first) text += ",\n";
    first = false;
    text += toJSONString(fieldNodes_[i]->name, *fields_[i]);
  }
  return text + "\n}\n";
}

// ---- matching and building ----

namespace {

// Walks `node` against `item`, collecting the values of the nodes in field order.
bool walk(const ItemField& node, const SecsFormatPtr& item, std::vector<SecsFormatPtr>& out,
          std::string& mismatch) {
  // A missing item or another format ends the match, and the node's name is handed back for the
  // log.
  if (!item || item->formatCode() != node.format) {
    mismatch = node.name;
    return false;
  }
  // A list is stored before its members. build and the parallel field lists count on this order.
  out.push_back(item);
  // A node that is not walked is taken whole, so a list whose inside is not described becomes a
  // single value.
  if (!node.walked) return true;
  // The cast relies on the format check above and on walked nodes being described as lists.
  const auto& list = static_cast<const secs::SecsFormat00&>(*item);
  // Fewer elements than described is a mismatch, and the first absent member is named: with three
  // members and a list of two, that is members[2]. Extra elements at the end are accepted and not
  // collected.
  if (list.size() < node.members.size()) {
    mismatch = node.members[list.size()].name;
    return false;
  }
  for (std::size_t i = 0; i < node.members.size(); ++i) {
    if (!walk(node.members[i], list.elementAt(i), out, mismatch)) return false;
  }
  return true;
}

SecsFormatPtr build(const ItemField& node, const std::vector<SecsFormatPtr>& fields, std::size_t& next) {
  // next moves on by one for every node, lists included, in the order walk collects them. For a
  // list L holding A and a list M that holds B, the values are L, A, M, B at 0 to 3. A walked list
  // uses up its own entry but is put together anew from its members.
  const SecsFormatPtr& own = fields[next++];
  if (!node.walked) return own->clone();
  auto list = std::make_shared<secs::SecsFormat00>();
  for (const auto& member : node.members) list->add(build(member, fields, next));
  return list;
}

}  // namespace

// Tests a message and returns its items without changing the bean's values. An absent result means
// no match, while an empty vector is a match for a description without a body, which accepts any
// message of its stream and function. The items returned are shared with the message, so
// receiveMessage clones them before keeping them.
std::optional<std::vector<SecsFormatPtr>> ORVOMessageBean::decode(const secs::SecsMsg& message,
                                                                   bool logMatching) {
  if (logMatching) {
    LOG4CXX_INFO(infoLog(), "Checking \"" << toString() << "\" - S" << message.getStream() << "F"
                                          << message.getFunction());
  }
  if (!description_ || message.getStream() != getStream() || message.getFunction() != getFunction()) {
    LOG4CXX_INFO(infoLog(), "Different Stream or Function");
    return std::nullopt;
  }
  std::vector<SecsFormatPtr> decoded;
  if (description_->body) {
    std::string mismatch;
    const auto body = const_cast<secs::SecsMsg&>(message).getDataFormats();
    if (!walk(*description_->body, body, decoded, mismatch)) {
      LOG4CXX_INFO(infoLog(), "No match at \"" << mismatch << "\"");
      return std::nullopt;
    }
    const std::lock_guard lock(fieldsMutex_);
    for (std::size_t i = 0; i < fieldNodes_.size(); ++i) {
      // A key field must equal the bean's current value, not merely have the right format. This
      // lets several beans share a stream and function and each take only the messages that carry
      // its own key.
      if (fieldNodes_[i]->key && !decoded[i]->equals(*fields_[i])) {
        LOG4CXX_INFO(infoLog(), "Failed Key Match");
        return std::nullopt;
      }
    }
  }
  if (logMatching) LOG4CXX_INFO(infoLog(), "Matched \"" << toString() << "\"");
  return decoded;
}

// A match replaces the earlier verdict with a fresh one. A mismatch is compared with the message
// this bean would have built, to find out what is wrong, and the message is kept because
// sendErrorResponse needs it for the reply.
void ORVOMessageBean::judgeHostCommand(const SecsMsgPtr& message, bool matched) {
  HostCommandVerdict verdict;
  if (!matched) {
    SecsFormatPtr expected = std::make_shared<secs::SecsFormat00>();
    if (description_ && description_->body) {
      const std::lock_guard lock(fieldsMutex_);
      std::size_t next = 0;
      expected = build(*description_->body, fields_, next);
    }
    // The check is always given a list to compare with; a description with another kind of body
    // counts as an empty list.
    if (expected->formatCode() != secs::FormatCode::List) expected = std::make_shared<secs::SecsFormat00>();
    verdict = checkHostCommand(getFunction(), *expected, message->getDataFormats());
  }
  const std::lock_guard lock(fieldsMutex_);
  hostVerdict_ = std::move(verdict);
  if (!matched) secsMsg_ = message;
}

std::int32_t ORVOMessageBean::getHcack() const {
  const std::lock_guard lock(fieldsMutex_);
  return hostVerdict_.hcack;
}

std::vector<std::pair<SecsFormatPtr, std::uint8_t>> ORVOMessageBean::getHostMessageErrorLists() const {
  const std::lock_guard lock(fieldsMutex_);
  return hostVerdict_.errors;
}

// Returns false without sending when no message is kept, its session is gone, the sender asked for
// no reply, or the verdict is 0. Message and verdict are copied together under the lock, so they
// belong to each other, and the send runs after it is released.
bool ORVOMessageBean::sendErrorResponse() {
  SecsMsgPtr kept;
  HostCommandVerdict verdict;
  {
    const std::lock_guard lock(fieldsMutex_);
    kept = secsMsg_;
    verdict = hostVerdict_;
  }
  const auto session = kept ? kept->getSession() : nullptr;
  if (!session || !kept->getReplyBit() || verdict.hcack == 0) return false;
  session->send(buildHostCommandReply(verdict, kept));
  return true;
}

// Verdict and message are cleared together; with no message kept, sendErrorResponse has nothing to
// answer.
void ORVOMessageBean::resetHostMessage() {
  const std::lock_guard lock(fieldsMutex_);
  hostVerdict_ = HostCommandVerdict{};
  secsMsg_.reset();
}

bool ORVOMessageBean::receiveMessage(const SecsMsgPtr& message, ReceiveOptions options) {
  auto decoded = decode(*message, options.logMatching);
  // The host command is judged before the early return below, since a failed match is the case
  // that needs a verdict. Stream and function are compared again because decode also fails for
  // messages that are not this bean's concern.
  if (getHandleAsHostMessage() && message->getStream() == getStream() &&
      message->getFunction() == getFunction()) {
    judgeHostCommand(message, decoded.has_value());
  }
  if (!decoded) return false;
  {
    const std::lock_guard lock(fieldsMutex_);
    // All values are replaced under one lock, and only after the whole message has matched, so a
    // rejected message leaves the bean as it was.
    for (std::size_t i = 0; i < decoded->size(); ++i) fields_[i] = (*decoded)[i]->clone();
  }
  if (options.publish) {
    // Publishing runs without the lock and from the decoded items, so code reached through an
    // output can read the bean. A field that cannot be published is logged and the others still go
    // out.
    for (std::size_t i = 0; i < fieldNodes_.size(); ++i) {
      if (!fieldNodes_[i]->published) continue;
      try {
        publish(fieldNodes_[i]->name, *(*decoded)[i]);
      } catch (const std::exception& error) {
        LOG4CXX_INFO(infoLog(), "Error Publishing " << fieldNodes_[i]->name << ": " << error.what());
      }
    }
  }
  return true;
}

bool ORVOMessageBean::publishData(const SecsMsgPtr& message) {
  try {
    // Any standard exception becomes a plain false here, while processMessage turns only a
    // SecsException into false and lets others through.
    return receiveMessage(message, {.publish = true, .logMatching = false});
  } catch (const std::exception& error) {
    LOG4CXX_INFO(infoLog(), "Script Reject: " << error.what());
    return false;
  }
}

bool ORVOMessageBean::processMessage(const SecsMsgPtr& message) {
  try {
    return receiveMessage(message, {.publish = true});
  } catch (const secs::SecsException&) {
    return false;
  }
}

// Returns null without a description. A description without a body gives a message with no data.
// The items are cloned by build, so later changes to the bean do not reach a message already made.
SecsMsgPtr ORVOMessageBean::createMessage() {
  if (!description_) return nullptr;
  SecsFormatPtr body;
  if (description_->body) {
    const std::lock_guard lock(fieldsMutex_);
    std::size_t next = 0;
    body = build(*description_->body, fields_, next);
  }
  auto message = secs::SecsMsg::make(getStream(), getFunction(), body);
  message->setReplyBit(description_->replyBit);
  return message;
}

// The inquiry is ignored here. A bean whose answer depends on it overrides this, as
// MultiBlockGrantBean does.
SecsMsgPtr ORVOMessageBean::createReplyTo(secs::SecsMsg&) { return createMessage(); }

// ---- status ----

void ORVOMessageBean::writeStatus(int32_t status, bool fromTransaction) {
  auto value = dataflow::LongValueObject::ofInt(status);
  // An always-send value fires a sendMessage port whatever its edge setting, so a repeated status
  // still triggers. The copy below is marked again instead of relying on copy() to carry the mark.
  value->setAlwaysSend(true);
  try {
    std::static_pointer_cast<dataflow::DataSource::Writable>(responseStatus_)->setValueObject(value);
    // A transaction's status 0 goes to goodStatus and any other to errorStatus, so 3 appears on
    // responseStatus and errorStatus. Outside a transaction the second output is goodStatus
    // whatever the number.
    const auto& second = fromTransaction ? (status == 0 ? goodStatus_ : errorStatus_) : goodStatus_;
    auto copy = value->copy();
    copy->setAlwaysSend(true);
    std::static_pointer_cast<dataflow::DataSource::Writable>(second)->setValueObject(copy);
  } catch (const std::exception& error) {
    LOG4CXX_WARN(infoLog(), toString() << ".responseStatus not set: " << error.what());
  }
}

void ORVOMessageBean::reportStatus(int32_t status) {
  // Only the status outputs matter here, not whether a transaction's listener would count it.
  (void)responseReceived(static_cast<secs::TransactionStatus>(status), getSecsMsg(), nullptr);
}

bool ORVOMessageBean::responseReceived(secs::TransactionStatus status, const SecsMsgPtr& primary,
                                       const SecsMsgPtr& /*response*/) {
  const auto code = static_cast<int32_t>(status);
  if (primary) {
    try {
      // The transaction is over, so the entry sendLocked made for this primary is taken out,
      // whatever the status.
      resolveController()->getUnhandledPrimaries().remove(primary->getSystemBytes());
    } catch (const std::exception&) {
      // No controller: nothing was entered for this primary.
    }
  }
  embedding::debugPrint(11, [&] { return toString() + ".responseStatus: set to " + std::to_string(code); });
  MessageBeanPtr response;
  {
    const std::lock_guard lock(fieldsMutex_);
    // A negative status means there is no usable reply, so a response left from before is not
    // handed on.
    response = code >= 0 ? responseMessage_ : nullptr;
  }
  {
    // Only the send being waited for ends the wait: a late status of an earlier send does not.
    const std::lock_guard lock(waitMutex_);
    // A status without a primary is accepted as well: when no message could be built, there is
    // none to compare.
    if (waiting_ && (!primary || primary == awaited_)) {
      awaitedStatus_ = code;
      awaitedResponse_ = response;
      statusArrived_.notify_all();
    }
  }
  writeStatus(code, true);
  const std::lock_guard lock(fieldsMutex_);
  // The response belongs to this transaction only; clearing it keeps it from being taken for the
  // reply to the next one.
  responseMessage_.reset();
  return false;
}

void ORVOMessageBean::notifyReceive() {
  // An even function is a reply and reports NO_ERROR, an odd one a primary from the other side and
  // reports UNSOLICITED. For S1F2 that is NO_ERROR, for S6F11 UNSOLICITED. Both reach goodStatus,
  // because the second argument is false.
  writeStatus(getFunction() % 2 == 0 ? MessageNotifier::NO_ERROR : MessageNotifier::UNSOLICITED, false);
  auto json = std::make_shared<dataflow::StringValueObject>(toJSONString());
  json->setAlwaysSend(true);
  setValueObject(json);
}

// ---- reply beans ----

MessageBeanPtr ORVOMessageBean::getResponseMessage() {
  // Without a reply bean name this is the response of the current transaction, which may be null.
  // With a name it is the bean shared by that name, made by the controller on first use; null when
  // there is no controller or it cannot make one.
  const std::string name = getResponseMessageName();
  if (name.empty()) {
    const std::lock_guard lock(fieldsMutex_);
    return responseMessage_;
  }
  if (auto shared = getResponse(name)) return shared;
  std::shared_ptr<CorvaneController> controller;
  try {
    controller = resolveController();
  } catch (const std::exception&) {
    return nullptr;
  }
  auto made = controller->newBeanInstance(name);
  if (!made) return nullptr;
  // Without a controller name yet: the controller's init gives it one and adds it to the
  // tool's container.
  made->setName(name);
  made->setControllerPort(getControllerPort());
  setResponse(name, made);
  // Read back instead of returning made: setResponse keeps the first bean entered, so if another
  // thread was quicker, its bean is the one everybody uses.
  return getResponse(name);
}

std::string ORVOMessageBean::getResponseMessageName() const {
  return description_ ? description_->responseName : std::string();
}

MessageBeanPtr ORVOMessageBean::getResponse() {
  {
    const std::lock_guard lock(fieldsMutex_);
    if (response_) return response_;
  }
  auto response = getResponseMessage();
  const std::lock_guard lock(fieldsMutex_);
  // Only a named reply bean is remembered. A response without a name changes with each transaction
  // and must be asked for again.
  if (response && !getResponseMessageName().empty()) response_ = response;
  return response;
}

void ORVOMessageBean::setResponseMessage(const MessageBeanPtr& bean) {
  const std::lock_guard lock(fieldsMutex_);
  responseMessage_ = bean;
}

void ORVOMessageBean::setResponse(const std::string& name, const MessageBeanPtr& bean) {
  auto& table = ReplyTable::instance();
  const std::lock_guard lock(table.mutex);
  // try_emplace leaves an existing entry alone, so the first bean under a name stays until the
  // table is reset.
  table.beans.try_emplace(name, bean);
}

MessageBeanPtr ORVOMessageBean::getResponse(const std::string& name) {
  auto& table = ReplyTable::instance();
  const std::lock_guard lock(table.mutex);
  const auto found = table.beans.find(name);
  return found == table.beans.end() ? nullptr : found->second;
}

void ORVOMessageBean::resetAutoResponseTable() {
  auto& table = ReplyTable::instance();
  const std::lock_guard lock(table.mutex);
  // Only the shared table is emptied; a bean that already remembers its reply bean in response_
  // goes on using it.
  table.beans.clear();
}

// ---- listeners ----

void ORVOMessageBean::addValueChangedListener(const std::shared_ptr<dataflow::ConnectionTarget>& listener) {
  dataflow::ConnectorPtr connector;
  try {
    connector = dataflow::makeConnector(listener, "valueInput");
  } catch (const std::exception&) {
    LOG4CXX_INFO(infoLog(), "Listener not added, does not have a \"valueInput\" method that takes a "
                            "single ValueChangedEvent as an argument.");
    return;
  }
  // Two sends in a row often end in the same status, such as 0 and 0, and the listener has to hear
  // both.
  connector->setSendOnlyChangedValues(false);
  connector->setPassQuality(dataflow::Connector::PASS_ALL_VALUES);
  responseStatus_->addConnector(connector, false);
  const std::lock_guard lock(listenersMutex_);
  listeners_.emplace_back(listener, connector);
}

void ORVOMessageBean::removeValueChangedListener(const std::shared_ptr<dataflow::ConnectionTarget>& listener) {
  // The connectors are gathered under the lock and detached after it, so removeConnector does not
  // run while listenersMutex_ is held. Every entry of the listener goes, so one call undoes
  // several additions.
  std::vector<dataflow::ConnectorPtr> removed;
  {
    const std::lock_guard lock(listenersMutex_);
    for (auto it = listeners_.begin(); it != listeners_.end();) {
      if (it->first == listener) {
        removed.push_back(it->second);
        it = listeners_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& connector : removed) responseStatus_->removeConnector(connector);
}

// ---- sending ----

void ORVOMessageBean::sendMessage() {
  const std::lock_guard lock(sendMutex_);
  sendLocked(resolveController()->getDeviceId());
}

void ORVOMessageBean::sendMessage(int32_t deviceId) {
  const std::lock_guard lock(sendMutex_);
  sendLocked(deviceId);
}

void ORVOMessageBean::sendMessage(const std::shared_ptr<dataflow::ConnectionTarget>& delegate) {
  const std::lock_guard lock(sendMutex_);
  addValueChangedListener(delegate);
  // Runs on a throw as well, so the delegate is not left attached after a failed send.
  const common::ScopeExit removeDelegate([&] { removeValueChangedListener(delegate); });
  sendLocked(resolveController()->getDeviceId());
}

// The caller must hold sendMutex_, which keeps the current message and the awaited one in step.
// Each failed check below reports CANNOT_SEND before it returns or throws, so the outputs and a
// waiting sender learn of it. An unknown controller throws before that, with no status.
void ORVOMessageBean::sendLocked(int32_t deviceId) {
  const auto controller = resolveController();
  auto message = createMessage();
  setSecsMsg(message);
  {
    const std::lock_guard waitLock(waitMutex_);
    // Set before anything can report a status, because responseReceived compares the primary with
    // this message to decide whether the wait is over.
    if (waiting_) awaited_ = message;
  }
  if (!message) {
    LOG4CXX_INFO(infoLog(), "Message Creation failed (is this an \"In Message\"");
    reportStatus(MessageNotifier::CANNOT_SEND);
    return;
  }
  embedding::debugPrint(21, [&] { return "Sending Message \"" + toString() + "\" Using " + controller->toString(); });
  embedding::debugPrint(11, [&] {
    return "Sending Message \"" + toString() + "\" Using \"" + controller->getControllerName() + "\"";
  });
  if (getConnectOnSend()) controller->connect(true);
  // An even function other than 0 is a reply and can only go out in answer to a primary that still
  // waits; setPrimaryMessage ties the two together.
  if (getFunction() != 0 && getFunction() % 2 == 0) {
    const auto primary = controller->getDanglingPrimary(*this);
    if (!primary) {
      std::cerr << getClassName() << " is a secondary, but there is no primary waiting. " << std::endl;
      reportStatus(MessageNotifier::CANNOT_SEND);
      return;
    }
    message->setPrimaryMessage(primary);
  }
  const auto link = controller->linkOn(getControllerPort());
  if (!link) {
    reportStatus(MessageNotifier::CANNOT_SEND);
    throw secs::SecsException("No link for port " + std::to_string(getControllerPort()) + " of " +
                              controller->getControllerName());
  }
  std::string initialisationFailure;
  // A session whose connection has closed cannot carry the message: it counts as none, so the
  // link is asked to connect again.
  const auto liveSession = [&link] {
    auto session = link->getSessionManager();
    return session && session->isValid() ? session : nullptr;
  };
  auto session = liveSession();
  if (!session && getConnectOnSend()) {
    try {
      link->initializeConnection();
    } catch (const std::exception& error) {
      // Kept instead of logged at once: the text matters only if there is still no live session
      // afterwards.
      initialisationFailure = toString() + " " +
                              CorvaneController::getWrapperDescription(controller->activeLink()) + " " +
                              CorvaneController::getWrapperDescription(controller->passiveLink()) +
                              " " + error.what();
    }
    session = liveSession();
  }
  // A device id that no header can carry is a failed send, reported like any other.
  if (deviceId < 0 || deviceId > 0x7FFF) {
    reportStatus(MessageNotifier::CANNOT_SEND);
    return;
  }
  // The check above leaves only 0 to 32767, so the narrowing to 16 bits loses nothing.
  message->setDeviceId(static_cast<std::uint16_t>(deviceId));
  if (!session) {
    reportStatus(MessageNotifier::CANNOT_SEND);
    embedding::debugPrint(11, [&] { return "Message " + secs::loggedText(message->toString()) + " not sent."; });
    if (!initialisationFailure.empty()) LOG4CXX_ERROR(infoLog(), initialisationFailure);
    // A session the equipment refused may be closed already; the caller still learns the
    // equipment's reason, as it does while the refused session is open.
    if (const auto refused = link->getSessionManager()) {
      if (auto reason = refused->refusal(); !reason.empty()) throw secs::SecsException(std::move(reason));
    }
    return;
  }
  message->setSession(session);
  message->setDeviceId(static_cast<std::uint16_t>(deviceId));
  const auto self = std::static_pointer_cast<ORVOMessageBean>(shared_from_this());
  if (getFunction() % 2 == 1) {
    // Entered before the send, since the outcome may arrive on another thread at once. Added
    // afterwards, the entry could miss its removal in responseReceived and stay behind.
    controller->getUnhandledPrimaries().add(message->getSystemBytes(), self, session);
  }
  session->sendMessage(message, std::make_shared<ReplyListener>(self));
}

std::chrono::milliseconds ORVOMessageBean::replyWait() {
  try {
    return resolveController()->replyTimeout(getControllerPort());
  } catch (const std::exception&) {
    // With no controller to ask, the wait is 50 seconds.
    return std::chrono::milliseconds(50'000);
  }
}

MessageBeanPtr ORVOMessageBean::sendMessageAndWait() {
  // The overload called below locks sendMutex_ again on the same thread, as does the
  // lookup-and-send path as a whole, so the mutex has to be recursive.
  const std::lock_guard lock(sendMutex_);
  return sendMessageAndWait(resolveController()->getDeviceId());
}

// Sends and blocks until the outcome arrives or the reply time runs out, holding sendMutex_
// throughout, so other sends of this bean queue up behind it. responseReceived does not take that
// mutex and can therefore end the wait from another thread. Returns null on timeout, on a negative
// status, and when no reply is expected.
MessageBeanPtr ORVOMessageBean::sendMessageAndWait(int32_t deviceId) {
  const std::lock_guard lock(sendMutex_);
  const auto wait = replyWait();
  {
    const std::lock_guard waitLock(waitMutex_);
    // Set before the send, because the reply can come before this thread starts to wait. Clearing
    // the old results keeps an earlier outcome from ending the new wait.
    waiting_ = true;
    awaited_.reset();
    awaitedStatus_.reset();
    awaitedResponse_.reset();
  }
  // Ends the wait on each way out, including a send that throws, so later statuses are not stored
  // for nobody.
  struct EndWait {
    ORVOMessageBean& bean;
    ~EndWait() {
      const std::lock_guard waitLock(bean.waitMutex_);
      bean.waiting_ = false;
      bean.awaited_.reset();
      bean.awaitedResponse_.reset();
    }
  } endWait{*this};
  sendLocked(deviceId);
  // Declared after endWait and so released before it, which lets EndWait take the same mutex on
  // return.
  std::unique_lock waitLock(waitMutex_);
  // No status yet and no reply asked for means nothing is to come, so waiting would only use up
  // the whole timeout.
  if (!awaitedStatus_ && (!awaited_ || !awaited_->getReplyBit())) return nullptr;
  // The condition is tested before sleeping, so a status that came during the send is seen at
  // once.
  statusArrived_.wait_for(waitLock, wait, [&] { return awaitedStatus_.has_value(); });
  if (!awaitedStatus_ || *awaitedStatus_ < 0) return nullptr;
  return std::move(awaitedResponse_);
}

void ORVOMessageBean::sendMessageEvent(const dataflow::ValueChangedEvent& event) {
  std::optional<bool> current;
  const auto& value = event.getValueObject();
  try {
    // A missing value, or one that cannot be read as a boolean, leaves current empty; such an
    // event counts as a plain request to send.
    if (value) current = value->getBoolValue();
  } catch (const std::exception&) {
    current.reset();
  }
  bool send = false;
  {
    const std::lock_guard lock(fieldsMutex_);
    // Before the first event the trigger counts as false, so a first true is a rising edge, while
    // a first false is no falling one.
    const bool old = lastTrigger_.value_or(false);
    lastTrigger_ = current;
    const int32_t edge = getTriggerEdge();
    // With RISING_EDGE the inputs 0, 1, 1, 0 send once, at the first 1. ANY_CHANGE sends on each
    // event without looking at the old value, and an always-send value overrides the edge.
    send = !current || (value && value->getAlwaysSend()) ||
           (edge == RISING_EDGE && !old && *current) || (edge == FALLING_EDGE && old && !*current) ||
           edge == ANY_CHANGE;
  }
  if (send) {
    try {
      // Called after fieldsMutex_ is released, since sending takes that mutex itself to build the
      // message.
      sendMessage();
    } catch (const std::exception& error) {
      const std::string text = std::string("Message Not Sent : ") + error.what();
      LOG4CXX_INFO(infoLog(), text);
      // Passed on as a failed update, so whoever set the port learns that nothing was sent.
      throw dataflow::ORVOUpdateFailedException(text, dataflow::Connector::UPDATE_FAILED);
    }
  }
  // Writes 0 back to the source of a true trigger, so that its next 1 is a rising edge again. A
  // send that throws leaves before this point, and the trigger then keeps its value.
  if (resetTrigger() && current.value_or(false)) {
    if (const auto connector = event.getLastConnector()) {
      if (auto source = std::dynamic_pointer_cast<dataflow::DataSource::Writable>(connector->getSource())) {
        source->setValueObject(dataflow::LongValueObject::ofInt(0));
      }
    }
  }
}

// ---- life cycle ----

void ORVOMessageBean::init() {
  if (description_) {
    setControllerPort(2);
    setPeepOnly(false);
  }
  PublishBean::init();
  applySpecialMessageRules();
  try {
    resolveController();
  } catch (const std::exception&) {
    // The controller may register later; sends resolve it again.
  }
}

void ORVOMessageBean::start() {
  if (description_) {
    std::vector<std::pair<std::string, SecsFormatPtr>> published;
    {
      const std::lock_guard lock(fieldsMutex_);
      for (std::size_t i = 0; i < fieldNodes_.size(); ++i) {
        if (fieldNodes_[i]->published) published.emplace_back(fieldNodes_[i]->name, fields_[i]);
      }
    }
    // Registered without the lock, because registerItem creates ports and may publish. An item
    // that fails is logged and does not keep the bean from starting.
    for (const auto& [name, item] : published) {
      try {
        registerItem(name, *item);
      } catch (const std::exception& error) {
        LOG4CXX_INFO(infoLog(), "Error Publishing " << name << ": " << error.what());
      }
    }
  }
  // Called for its effect: a named reply bean is created now and not when the first message needs
  // it.
  getResponseMessage();
  // With the reset property on, the 0 written back after a send can arrive as another event.
  // RISING_EDGE ignores it, where ANY_CHANGE would send a second time.
  setTriggerEdge(deploymentMode() || resetTrigger() ? RISING_EDGE : ANY_CHANGE);
  BeanInstances::instance().add(std::static_pointer_cast<ORVOMessageBean>(shared_from_this()));
  PublishBean::start();
}


// ---- the three kinds ----

void ORVOInMessageBean::init() {
  ORVOMessageBean::init();
  try {
    // The shared property table gives every kind of bean this port, so a bean that only receives
    // has to drop it for itself after the common init.
    removeInPortName("sendMessage");
  } catch (const dataflow::BadParameterException&) {
    // Already dropped by an earlier init.
  }
}

void ORVOInMessageBean::publishValue(const std::string& name, ValueObjectPtr value) {
  // setOnOutput logs a refusal; an output has no caller to tell.
  (void)setOnOutput(name, std::move(value));
}

void ORVOInMessageBean::registerItem(const std::string& name, const secs::SecsFormat& item) {
  ensureOutput(name);
  // The starting value is published only in deployment mode; otherwise the output just exists
  // until a message arrives.
  if (deploymentMode()) publish(name, item);
}

void ORVOOutMessageBean::registerItem(const std::string& name, const secs::SecsFormat& item) {
  auto output = std::static_pointer_cast<dataflow::DataSource::Writable>(ensureOutput(name));
  auto value = convertSecsFormat(item);
  // Marks the value as the starting one, so it can be told apart from a value that was set later.
  value->setQuality(dataflow::ValueObjectInterface::QUALITY_INITIAL);
  output->setValueObject(value);
  const auto ports = getInPortNames();
  // An outgoing item needs an input of the same name for the data flow to set it. Looking first
  // means a second registration adds no second port.
  if (std::find(ports.begin(), ports.end(), name) == ports.end()) addInPortName(name);
}

void ORVOInOutMessageBean::publishValue(const std::string& name, ValueObjectPtr value) {
  // setOnOutput logs a refusal; an output has no caller to tell.
  (void)setOnOutput(name, std::move(value));
}

void ORVOInOutMessageBean::registerItem(const std::string& name, const secs::SecsFormat& item) {
  // Combines the other two kinds: an output for received values and an input for those to be sent.
  ensureOutput(name);
  const auto ports = getInPortNames();
  if (std::find(ports.begin(), ports.end(), name) == ports.end()) addInPortName(name);
  if (deploymentMode()) publish(name, item);
}

MessageBeanPtr makeDescribedBean(std::string name, std::shared_ptr<const BeanDescription> description) {
  // The description must not be null, as it is read before any bean is made. InOut leaves the
  // switch and is made by the last line, which also gives the function a return on every path.
  switch (description->direction) {
    case BeanDirection::In: return makeMessageBean<ORVOInMessageBean>(std::move(name), std::move(description));
    case BeanDirection::Out: return makeMessageBean<ORVOOutMessageBean>(std::move(name), std::move(description));
    case BeanDirection::InOut: break;
  }
  return makeMessageBean<ORVOInOutMessageBean>(std::move(name), std::move(description));
}

}  // namespace corvane::runtime
