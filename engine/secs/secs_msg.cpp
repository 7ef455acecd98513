/*
 * Builds SECS-II messages, takes received ones apart and hands them to handler objects. createMsg
 * turns raw bytes into a message: it copies the header fields and keeps the bytes, but leaves the
 * body undecoded. The first call that needs the body decodes it in readBodyLocked, and for
 * catalogue messages getData then fits it to the structure in convertLocked. Both results are
 * cached under bodyMutex_. The flag received_ decides whether the raw bytes or a built item tree
 * is the source of the body.
 */
#include "engine/secs/secs_msg.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <log4cxx/logger.h>

#include "engine/secs/body_conversion.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/s0f0.h"
#include "engine/secs/secs_data_structure.h"
#include "engine/secs/secs_settings.h"
#include "engine/secs/system_bytes.h"

namespace corvane::secs {
namespace {

// Counted against the attempts in Session::responseTimedout: attempts 1, 2 and 3 are resent, the
// fourth time-out is final.
constexpr int kLegacyMaxRetryAttempts = 3;
constexpr std::size_t kHeaderBytesQuoted = 10;

log4cxx::LoggerPtr logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("SecsMsg");
  return instance;
}

std::string messageName(int stream, int function) {
  return "S" + std::to_string(stream) + "F" + std::to_string(function);
}

// A new message's system bytes: unique, except in legacy compatibility mode.
std::uint32_t newSystemBytes() {
  return SecsSettings::instance().legacyCompatibility() ? 0 : getUniqueSystemBytes();
}

// Read once at construction, so a later change of the legacy setting does not reach existing
// messages.
int newMaxRetryAttempts() {
  return SecsSettings::instance().legacyCompatibility() ? kLegacyMaxRetryAttempts : 0;
}

// The length is clamped, so a message with fewer than 10 raw bytes, or none, yields a shorter
// header instead of reading past the end.
std::vector<std::uint8_t> headerOf(const SecsMsg& message) {
  const auto& raw = message.unconvertedMsg();
  return {raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(
                                         std::min(raw.size(), kHeaderBytesQuoted))};
}

// Device id, W bit and system bytes of an HSMS/SECS-I message header.
void takeHeader(SecsMsg& message, std::span<const std::uint8_t> raw) {
  // With too few bytes the message keeps the values it was constructed with, including its own new
  // system bytes.
  if (raw.size() < SecsSession::kDefaultHeaderSize) return;
  // Big-endian: 0x01 0x02 gives device id 258.
  message.setDeviceId(static_cast<std::uint16_t>((raw[0] << 8) | raw[1]));
  // The W bit shares its byte with the stream: 0x81 is stream 1 with a reply wanted.
  message.setReplyBit((raw[2] & 0x80) != 0);
  // Each byte is widened to 32 bits unsigned before the shift; as an int, a first byte of 0x80 or
  // more would be shifted into the sign bit.
  message.setSystemBytes((std::uint32_t{raw[6]} << 24) | (std::uint32_t{raw[7]} << 16) |
                         (std::uint32_t{raw[8]} << 8) | std::uint32_t{raw[9]});
}

// Walks nested exceptions from the outside in, giving "outer; caused by: inner". The recursion
// ends at an exception that carries no nested one.
std::string describe(const std::exception& e) {
  std::string text = e.what();
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& cause) {
    text += "; caused by: " + describe(cause);
  }
  return text;
}

}  // namespace

// Only the address of the catalogue entry is kept, so the entry must outlive the message. Without
// a session the device id is 0.
SecsMsg::SecsMsg(const MessageType& type, SecsFormatPtr body,
                 const std::shared_ptr<SecsSession>& session)
    : type_(&type),
      stream_(type.stream),
      function_(type.function),
      replyBit_(type.defaultReplyBit),
      deviceId_(session ? session->deviceId() : 0),
      systemBytes_(newSystemBytes()),
      body_(std::move(body)),
      session_(session),
      maxRetryAttempts_(newMaxRetryAttempts()) {}

// type_ stays null here, and that is what marks a message as generic: getStructure returns null
// and the body is never converted.
SecsMsg::SecsMsg(int stream, int function, bool replyBit, SecsFormatPtr body)
    : stream_(stream),
      function_(function),
      replyBit_(replyBit),
      systemBytes_(newSystemBytes()),
      body_(std::move(body)),
      maxRetryAttempts_(newMaxRetryAttempts()) {}

SecsMsgPtr SecsMsg::make(std::string_view name, SecsFormatPtr body,
                         const std::shared_ptr<SecsSession>& session) {
  const MessageType* type = message_catalogue::find(name);
  if (type == nullptr) throw SecsException("ERROR: Can't find Secs message " + std::string(name));
  return std::make_shared<SecsMsg>(*type, std::move(body), session);
}

// Looks up by the composed name, so stream 1 and function 3 search for "S1F3".
SecsMsgPtr SecsMsg::make(int stream, int function, SecsFormatPtr body,
                         const std::shared_ptr<SecsSession>& session) {
  return make(messageName(stream, function), std::move(body), session);
}

SecsMsgPtr SecsMsg::createMsg(int stream, int function, std::vector<std::uint8_t> rawBytes,
                              const std::shared_ptr<SecsSession>& session) {
  SecsMsgPtr message;
  // The catalogue comes first: a known message gets its structure even while generic messages are
  // allowed.
  if (const MessageType* type = message_catalogue::find(stream, function)) {
    message = std::make_shared<SecsMsg>(*type, nullptr, session);
  } else if (MessageSettings::instance().allowGenericSecsMessage()) {
    message = std::make_shared<S0F0>(stream, function, function % 2 == 1);
  } else {
    // The refused message is still built, with its raw bytes, because both the error handler and
    // the S9 report need a header to quote.
    auto generic = std::make_shared<S0F0>(stream, function, function % 2 == 1);
    generic->setUnconvertedMsg(rawBytes);
    const auto handler = MessageSettings::instance().unrecoverableErrorHandler();
    // A handler that returns true suppresses the S9 report, but the call throws either way.
    // Without a session there is nobody to answer.
    if (!(handler && handler->invalidStreamOrFunction(session.get(), generic)) && session) {
      const int answer = message_catalogue::find(stream, 0) ? 5 : 3;
      // makeS9 takes the session from the message it reports on; unlinked, the report would be
      // built with device id 0.
      generic->setSession(session);
      session->send(makeS9(answer, *generic));
    }
    throw SecsException("ERROR: Can't find Secs message " + messageName(stream, function));
  }
  // Must come before takeHeader: setSession writes the session's device id, which the id in the
  // header then replaces.
  message->setSession(session);
  takeHeader(*message, rawBytes);
  // The bytes are moved away here, so the header has to be read before this line.
  message->raw_ = std::move(rawBytes);
  message->received_ = true;
  message->timeStamp_ = Clock::now();
  return message;
}

// Falls back to a generic message without W bit when the catalogue has no function 0 for the
// stream, so it returns a message for either case.
SecsMsgPtr SecsMsg::getAbortTransaction(int stream) {
  if (const MessageType* type = message_catalogue::find(stream, 0)) {
    return std::make_shared<SecsMsg>(*type);
  }
  return std::make_shared<S0F0>(stream, 0, false);
}

SecsMsgPtr SecsMsg::makeS9(int function, const SecsMsg& received) {
  if (function < 1 || function > 11 || function % 2 == 0) {
    throw std::invalid_argument("No S9 error report about a message with function " +
                                std::to_string(function));
  }
  // S9F9 is about a message this side sent, so it quotes the header written for sending; the
  // others quote a received one.
  const char* header = function == 9 ? "SHEAD" : "MHEAD";
  return make(9, function, SecsDataStructure::make(header, headerOf(received)),
              received.getSession());
}

std::string SecsMsg::className() const { return type_ ? type_->name : "S0F0"; }

std::string SecsMsg::longName() const { return type_ ? type_->longName : std::string(); }

bool SecsMsg::getDefaultReplyBit() const noexcept {
  return type_ ? type_->defaultReplyBit : function_ % 2 == 1;
}

const BodyStructure* SecsMsg::getStructure() const noexcept {
  return type_ && type_->body ? &*type_->body : nullptr;
}

// The session is held weakly and may be gone by the time the body is read; the default of 10 bytes
// then applies.
std::size_t SecsMsg::headerSize() const {
  const auto session = session_.lock();
  return session ? session->headerSize() : SecsSession::kDefaultHeaderSize;
}

SecsFormatPtr SecsMsg::getDataFormats() {
  std::lock_guard lock(bodyMutex_);
  return readBodyLocked();
}

// The caller must hold bodyMutex_. A body is decoded at most once: bodyRead_ is also set for a
// message that is header only, whose null body is a valid result.
SecsFormatPtr SecsMsg::readBodyLocked() {
  if (!received_ || bodyRead_) return body_;
  const std::size_t header = headerSize();
  if (raw_.size() <= header) {
    bodyRead_ = true;
    return body_ = nullptr;
  }
  // If the first item cannot be read, the exception leaves bodyRead_ false, so the next call tries
  // again and fails the same way.
  ItemReader reader(raw_, header, ItemReaderOptions::fromSettings());
  SecsFormatPtr first = reader.readItem();
  if (first && !reader.atEnd()) {
    LOG4CXX_WARN(logger(), "There is more data than the format indicates - attempting to decipher.. ");
    // Several top-level items are presented as one list: bytes holding items A and B become a list
    // of two, A and B.
    auto all = std::make_shared<SecsFormat00>(first);
    // The trailing items are a courtesy: whatever reads before a fault is kept.
    try {
      while (!reader.atEnd()) {
        SecsFormatPtr next = reader.readItem();
        if (!next) break;
        all->add(std::move(next));
      }
    } catch (const SecsException&) {
    }
    first = all;
  }
  body_ = std::move(first);
  bodyRead_ = true;
  return body_;
}

SecsFormatPtr SecsMsg::getData() {
  std::lock_guard lock(bodyMutex_);
  if (!received_ || !getStructure()) return readBodyLocked();
  // Only a success is cached; a body that fits nothing is converted again, and throws again, on
  // each call.
  if (!converted_) converted_ = convertLocked();
  return converted_;
}

SecsFormatPtr SecsMsg::convertLocked() {
  const SecsFormatPtr body = readBodyLocked();
  if (!body) {
    throw SecsException("DataFormat Exception: We received no data when we were expecting some");
  }
  // toString locks bodyMutex_ again on this same thread while the conversion holds it, which is
  // why the mutex is recursive.
  const auto text = [this] { return toString(); };
  try {
    return convertBody(body, *getStructure(), text);
  } catch (const SecsException& own) {
    if (type_->fallbacks.empty()) throw;
    // Fallbacks are tried in order and the first that fits wins. If none does, the last fallback's
    // error is reported, unless reportsOwnFailure asks for the error of the entry's own structure,
    // which the final throw passes on.
    for (std::size_t i = 0; i < type_->fallbacks.size(); ++i) {
      try {
        return convertBody(body, type_->fallbacks[i], text);
      } catch (const SecsException&) {
        const bool last = i + 1 == type_->fallbacks.size();
        if (last && !type_->reportsOwnFailure) throw;
      }
    }
    throw;
  }
}

// Clearing received_ turns the message into a built one, so getData and getFormattedBytes use the
// new body. raw_ is left alone and can still be quoted as a header.
void SecsMsg::replaceDataWith(SecsFormatPtr body) {
  std::lock_guard lock(bodyMutex_);
  body_ = std::move(body);
  converted_ = nullptr;
  received_ = false;
  bodyRead_ = true;
}

std::vector<std::uint8_t> SecsMsg::getFormattedBytes() {
  std::lock_guard lock(bodyMutex_);
  if (received_) {
    // Returned as received, without decoding, so this works for unreadable bodies too. The clamp
    // gives an empty result for a message shorter than its header.
    const std::size_t header = std::min(headerSize(), raw_.size());
    return {raw_.begin() + static_cast<std::ptrdiff_t>(header), raw_.end()};
  }
  return body_ ? body_->getFormattedBytes() : std::vector<std::uint8_t>{};
}

std::string SecsMsg::toString() {
  std::string text = messageName(stream_, function_) + (replyBit_ ? " W " : " ");
  try {
    std::lock_guard lock(bodyMutex_);
    // The converted body when there is one; never converting here, since conversion failures
    // quote this text.
    const SecsFormatPtr body = converted_ ? converted_ : readBodyLocked();
    if (body) text += body->toString(0);
  } catch (const std::exception&) {
    return fallbackText();
  }
  return text + " .";
}

// Uses only the name, the time stamp and the raw header bytes, so it does not depend on the body
// that could not be read.
std::string SecsMsg::fallbackText() {
  std::string text = className() + " " +
                     std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        timeStamp_.time_since_epoch())
                                        .count());
  for (std::uint8_t byte : headerOf(*this)) {
    // Room for a space, two hex digits and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", byte);
    text += hex;
  }
  return text;
}

// A null primary only clears the link; system bytes, session and device id stay as they were.
void SecsMsg::setPrimaryMessage(const SecsMsgPtr& primary) {
  primary_ = primary;
  if (!primary) return;
  systemBytes_ = primary->systemBytes_;
  session_ = primary->session_;
  deviceId_ = primary->deviceId_;
}

// Detaching with null keeps the last device id.
void SecsMsg::setSession(const std::shared_ptr<SecsSession>& session) {
  session_ = session;
  if (session) deviceId_ = session->deviceId();
}

bool SecsMsg::processSelf(const MessageHandlerTable& handler) {
  const MessageHandlerTable::Operation* operation = handler.find(stream_, function_);
  const bool general = operation == nullptr;
  if (general) operation = handler.general();
  if (operation == nullptr) return false;
  // Requires a shared_ptr owner, otherwise this throws std::bad_weak_ptr. The copy keeps the
  // message alive while the operation runs.
  const SecsMsgPtr self = shared_from_this();
  try {
    // A false result means not handled, and lets the caller offer the message to the next handler.
    return (*operation)(self);
  } catch (const std::exception& e) {
    const std::string text = "MESSAGE HANDLER OBJECT ERROR: " + longName() + " - " + describe(e);
    if (general) LOG4CXX_ERROR(logger(), text);
    throw SecsException(text);
  }
}

}  // namespace corvane::secs
