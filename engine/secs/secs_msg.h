// A SECS-II message: stream, function, W bit, device id, system bytes and an optional body, one
// item tree. A message of the catalogue converts a received body into its structure of data
// items (with the catalogue's fallbacks); a generic message (S0F0) keeps the body as read.
// Messages are always owned by std::shared_ptr (the factories and std::make_shared<S0F0>); a
// reply refers to its primary weakly, a primary owns the reply it received, and a message
// refers to its session weakly. A message is used by one thread at a time; reading its body is
// locked so that the reply hand-over may read it from another thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/secs/message_catalogue.h"
#include "engine/secs/message_handler_table.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_session.h"

namespace corvane::secs {

class SecsMsg;
using SecsMsgPtr = std::shared_ptr<SecsMsg>;

class SecsMsg : public std::enable_shared_from_this<SecsMsg> {
 public:
  using Clock = std::chrono::system_clock;

  // A new message of a catalogue entry, for `session` (which gives the device id), with the
  // next system bytes and the entry's default W bit.
  SecsMsg(const MessageType& type, SecsFormatPtr body = nullptr,
          const std::shared_ptr<SecsSession>& session = nullptr);
  virtual ~SecsMsg() = default;
  SecsMsg(const SecsMsg&) = delete;
  SecsMsg& operator=(const SecsMsg&) = delete;

  // The catalogue message of a name ("S1F3") or of a stream and function; throws
  // SecsException("ERROR: Can't find Secs message S{stream}F{function}") when there is none.
  static SecsMsgPtr make(std::string_view name, SecsFormatPtr body = nullptr,
                         const std::shared_ptr<SecsSession>& session = nullptr);
  static SecsMsgPtr make(int stream, int function, SecsFormatPtr body = nullptr,
                         const std::shared_ptr<SecsSession>& session = nullptr);

  // The message object for received bytes (10-byte header first): the catalogue's class, or a
  // generic message while those are allowed. Device id, W bit and system bytes are taken from
  // the header. Otherwise the unrecoverable-error handler may take over; if it does not, the
  // session is answered with S9F5 (the stream is known) or S9F3, and the call throws.
  static SecsMsgPtr createMsg(int stream, int function, std::vector<std::uint8_t> rawBytes,
                              const std::shared_ptr<SecsSession>& session = nullptr);

  // The abort message (function 0) of a stream.
  static SecsMsgPtr getAbortTransaction(int stream);

  // An S9 error report about `received` (function 1, 3, 5, 7, 9 or 11): its first 10 raw bytes
  // as MHEAD (SHEAD for S9F9), for its session. Throws std::invalid_argument for any other
  // function.
  static SecsMsgPtr makeS9(int function, const SecsMsg& received);

  // Null for a generic message.
  const MessageType* type() const noexcept { return type_; }
  // "S1F3" for catalogue messages, "S0F0" for generic ones.
  std::string className() const;
  // Empty when the message has none.
  std::string longName() const;

  int getStream() const noexcept { return stream_; }
  int getFunction() const noexcept { return function_; }
  bool getReplyBit() const noexcept { return replyBit_; }
  void setReplyBit(bool on) noexcept { replyBit_ = on; }
  bool getDefaultReplyBit() const noexcept;
  bool isReply() const noexcept { return function_ % 2 == 0; }
  std::uint16_t getDeviceId() const noexcept { return deviceId_; }
  void setDeviceId(std::uint16_t id) noexcept { deviceId_ = id; }
  std::uint32_t getSystemBytes() const noexcept { return systemBytes_; }
  void setSystemBytes(std::uint32_t value) noexcept { systemBytes_ = value; }

  // The raw bytes: for a received message the whole message, header first; for a sent message
  // the header the session wrote.
  const std::vector<std::uint8_t>& unconvertedMsg() const noexcept { return raw_; }
  void setUnconvertedMsg(std::vector<std::uint8_t> raw) { raw_ = std::move(raw); }

  // The body converted to the catalogue structure (cached); a built or generic message's body
  // as it is. Throws SecsException with the "DataFormat Exception: ..." texts when the body
  // fits neither the structure nor a fallback.
  SecsFormatPtr getData();
  // The body as read, without conversion; null when there is none. Throws SecsException when
  // the first item cannot be read.
  SecsFormatPtr getDataFormats();
  // Sets the body; the message is then a built one.
  void replaceDataWith(SecsFormatPtr body);
  // The body's bytes: a received message's raw bytes after the header, else the encoding of
  // the body; empty without body.
  std::vector<std::uint8_t> getFormattedBytes();

  // The catalogue structure of the body; null when the message has none.
  const BodyStructure* getStructure() const noexcept;

  // "S1F3 W <L[1]...> ." ; on failure the class name, the time stamp and the first raw bytes.
  std::string toString();

  // Links a reply to its primary, taking over the primary's system bytes, session and device id.
  void setPrimaryMessage(const SecsMsgPtr& primary);
  SecsMsgPtr getPrimaryMessage() const { return primary_.lock(); }
  void setResponseMessage(SecsMsgPtr response) { response_ = std::move(response); }
  const SecsMsgPtr& getResponseMessage() const noexcept { return response_; }

  // What a bean that built the message says it asks for, in words, for the wire log; empty when
  // no bean attached one.
  const std::string& detailedDescription() const noexcept { return detailedDescription_; }
  void setDetailedDescription(std::string text) { detailedDescription_ = std::move(text); }

  void setSession(const std::shared_ptr<SecsSession>& session);
  std::shared_ptr<SecsSession> getSession() const { return session_.lock(); }

  // Send time of an outgoing primary, receive time of an incoming message.
  Clock::time_point timeStamp() const noexcept { return timeStamp_; }
  void setTimeStamp(Clock::time_point time) noexcept { timeStamp_ = time; }
  int retryAttempts() const noexcept { return retryAttempts_; }
  void setRetryAttempts(int count) noexcept { retryAttempts_ = count; }
  int maxRetryAttempts() const noexcept { return maxRetryAttempts_; }
  void setMaxRetryAttempts(int count) noexcept { maxRetryAttempts_ = count; }

  // Offers this message to a handler object: its operation for this stream and function,
  // else its general operation; false when it has neither. An operation that throws never
  // counts as having handled the message: the failure is logged and rethrown as
  // SecsException("MESSAGE HANDLER OBJECT ERROR: " + long name + ...).
  [[nodiscard]] bool processSelf(const MessageHandlerTable& handler);

 protected:
  // A generic message of any stream and function.
  SecsMsg(int stream, int function, bool replyBit, SecsFormatPtr body);

  void setStreamNumber(int stream) noexcept { stream_ = stream; }
  void setFunctionNumber(int function) noexcept { function_ = function; }

 private:
  SecsFormatPtr readBodyLocked();
  SecsFormatPtr convertLocked();
  std::size_t headerSize() const;
  std::string fallbackText();

  const MessageType* type_ = nullptr;
  int stream_ = 0;
  int function_ = 0;
  bool replyBit_ = false;
  std::uint16_t deviceId_ = 0;
  std::uint32_t systemBytes_ = 0;
  std::vector<std::uint8_t> raw_;

  mutable std::recursive_mutex bodyMutex_;
  bool received_ = false;  // the body comes from raw_ and is converted on demand
  bool bodyRead_ = false;
  SecsFormatPtr body_;       // as read or as built
  SecsFormatPtr converted_;  // cached conversion of a received body

  std::weak_ptr<SecsMsg> primary_;
  SecsMsgPtr response_;
  std::string detailedDescription_;
  std::weak_ptr<SecsSession> session_;
  Clock::time_point timeStamp_{};
  int retryAttempts_ = 0;
  int maxRetryAttempts_ = 0;
};

}  // namespace corvane::secs
