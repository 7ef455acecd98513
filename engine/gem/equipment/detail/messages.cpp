/*
 * Builds answers to the host's messages, sends them, and reads the items of message bodies. A
 * handler makes a body, links it to the request with replyTo and passes it to sendAnswer; aborts
 * and S9 reports end in the same step, so a failed send is logged there instead of being thrown at
 * the handler. Once an answer is out, the event spoolers of the session are told. The readers
 * build on each other and throw for a wrong shape, while codeOf and integerValue give a substitute
 * value.
 */
#include "engine/gem/equipment/detail/messages.h"

#include <log4cxx/logger.h>

#include "engine/gem/equipment/event_spooler.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/session.h"

namespace corvane::gem::equipment::detail {
namespace {

// Created on first use, so it does not depend on the order in which static objects are
// initialised; the language makes that first call thread-safe.
const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.GemHandler");
  return instance;
}

}  // namespace

secs::SecsMsgPtr replyTo(const secs::SecsMsgPtr& request, int function, secs::SecsFormatPtr body) {
  auto reply = secs::SecsMsg::make(request->getStream(), function, std::move(body));
  reply->setReplyBit(false);
  reply->setPrimaryMessage(request);
  return reply;
}

namespace {

// The events held back for the request go out behind its answer, not beside it.
void answerWritten(secs::SecsSession& session, const secs::SecsMsg& answer) {
  const auto* handlers = dynamic_cast<secs::Session*>(&session);
  if (!handlers) return;
  for (const auto& handler : handlers->getMessageHandlers()) {
    if (auto* spooler = dynamic_cast<EventSpooler*>(handler.get())) spooler->answerWritten(answer);
  }
}

}  // namespace

bool sendAnswer(const secs::SecsMsgPtr& answer) {
  const auto session = answer->getSession();
  if (!session) {
    LOG4CXX_WARN(logger(), "No session to answer on: " << answer->className());
    return false;
  }
  try {
    session->send(answer);
    // Must follow the send: a spooler told earlier could release its held events ahead of the
    // answer.
    answerWritten(*session, *answer);
    return true;
  } catch (const std::exception& failure) {
    LOG4CXX_WARN(logger(), "Answer " << answer->className() << " not sent: " << failure.what());
    return false;
  }
}

void abortTransaction(const secs::SecsMsgPtr& request) {
  if (!request->getReplyBit()) return;
  auto abort = secs::SecsMsg::getAbortTransaction(request->getStream());
  abort->setReplyBit(false);
  // sendAnswer finds the session through the message it is given, so the abort has to be linked to
  // its request before it is sent.
  abort->setPrimaryMessage(request);
  (void)sendAnswer(abort);
}

void sendS9(const secs::SecsMsgPtr& request, int function) {
  auto report = secs::SecsMsg::makeS9(function, *request);
  // A session set by makeS9 is kept. Without one, sendAnswer would log a warning and drop the
  // report.
  if (!report->getSession()) report->setSession(request->getSession());
  (void)sendAnswer(report);
}

secs::SecsFormatPtr binary(std::uint8_t code) { return std::make_shared<secs::SecsFormat10>(code); }

secs::SecsFormatPtr ascii(std::string text) { return std::make_shared<secs::SecsFormat20>(std::move(text)); }

std::shared_ptr<secs::SecsFormat00> list(std::vector<secs::SecsFormatPtr> items) {
  return std::make_shared<secs::SecsFormat00>(std::move(items));
}

secs::SecsFormatPtr bodyOf(const secs::SecsMsgPtr& message) {
  try {
    return message->getDataFormats();
  } catch (const secs::SecsException& failure) {
    // Translated so that callers have one exception type to catch for a bad body.
    throw BadStructure(failure.what());
  }
}

// The reference points into the item, so the caller must keep the item alive while using it. A
// null item fails the cast and throws like any other non-list.
const secs::SecsFormat00& asList(const secs::SecsFormatPtr& item, long size) {
  const auto* items = dynamic_cast<const secs::SecsFormat00*>(item.get());
  if (!items) throw BadStructure("a list was expected");
  // The sign is tested first because -1 cast to size_t would become a huge length that no list
  // has. With size 2, a list of three throws.
  if (size >= 0 && items->size() != static_cast<std::size_t>(size)) {
    throw BadStructure("a list of " + std::to_string(size) + " was expected");
  }
  return *items;
}

bool isIntegerItem(const secs::SecsFormatPtr& item) {
  return item && dynamic_cast<const secs::SecsFormat3x5x*>(item.get()) && item->getArray().size() == 1;
}

std::int64_t asInteger(const secs::SecsFormatPtr& item) {
  if (!isIntegerItem(item)) throw BadStructure("an integer was expected");
  return item->getLongValue();
}

// An empty list gives an empty vector; a single element of the wrong kind rejects the whole list.
std::vector<std::int64_t> asIntegers(const secs::SecsFormatPtr& item) {
  std::vector<std::int64_t> ids;
  for (const auto& element : asList(item).elements()) ids.push_back(asInteger(element));
  return ids;
}

std::int64_t asCode(const secs::SecsFormatPtr& item) {
  // Null and lists are turned away before getArray is called on the item. Text of one character
  // passes the length check and is refused at the end.
  if (!item || dynamic_cast<const secs::SecsFormat00*>(item.get())) throw BadStructure("a code was expected");
  const bool single = item->getArray().size() == 1;
  if (!single) throw BadStructure("a single code was expected");
  if (dynamic_cast<const secs::SecsFormat10*>(item.get()) || dynamic_cast<const secs::SecsFormat11*>(item.get()) ||
      dynamic_cast<const secs::SecsFormat3x5x*>(item.get())) {
    return item->getLongValue();
  }
  throw BadStructure("a code was expected");
}

int codeOf(const secs::SecsFormatPtr& item) {
  try {
    return static_cast<int>(asCode(item));
  } catch (const BadStructure&) {
    return -1;
  }
}

// The variable is looked up first for its format: a value of 5 for a variable of type 51 is stored
// as a SecsFormat51 item.
bool writeStateVariable(EquipmentModel& model, std::string_view name, std::int64_t value) {
  const auto variable = model.variable(name);
  if (!variable) return false;
  return model.storeValue(name, itemOfFormat(value, variable->valueType));
}

std::int64_t integerValue(const EquipmentModel& model, std::string_view name, std::int64_t fallback) {
  const auto value = model.value(name);
  // Lists and empty items hold no single number, so they are sorted out before the conversion is
  // tried.
  if (!value || dynamic_cast<const secs::SecsFormat00*>(value.get()) || value->zeroLength()) return fallback;
  try {
    return value->getLongValue();
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string keyOf(int stream, int function) { return "S" + std::to_string(stream) + "F" + std::to_string(function); }

std::string keyOf(const secs::SecsMsg& message) { return keyOf(message.getStream(), message.getFunction()); }

std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) {
    // High half first: byte 47 gives 47 >> 4 = 2 and 47 & 15 = 15, hence "2f".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> unhex(const std::string& text) {
  // An even length keeps text[i + 1] in range below. Empty text passes and gives an empty vector,
  // not nullopt.
  if (text.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Capitals are refused, matching what hex writes. "2f" reads back as 2 * 16 + 15 = 47.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace corvane::gem::equipment::detail
