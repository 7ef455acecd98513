// Log4JLogger is a controller's wire logger: it writes every message a link sends or receives
// (WARN), every byte block (INFO) and every SECS event (DEBUG, and INFO on "events.{source}")
// to the wire log category. Messages are written in words where the controller can say more
// than their text form: an S6F11 by the controller's event describer, another message by the
// first of the controller's beans of its stream and function that describes it, a sent message
// by the detailed description its bean attached. Each text is built only once its level is known
// to be on, so a wire log that is off costs a level test per message or block.
//
// Received blocks are collected until their message is written, so a control message that
// arrives in two reads (its length, then its header) is still recognised and named; the
// collection is capped, for a frame whose message never comes (a control message, a frame for
// no session) must not let it grow.
//
// Made by create(), which subscribes it to every event of the process-wide SECS event bus (the
// bus holds it weakly). Refers to its controller weakly. Called on the read and sending threads
// of the links it logs for and on any thread that posts an event; it never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/runtime/logging/described_logger.h"
#include "engine/runtime/orvo_message_bean.h"

namespace corvane::runtime {

class CorvaneController;

class Log4JLogger final : public DescribedLogger {
 public:
  // Past this many collected bytes the collection goes: a control message is 14 bytes, and the
  // blocks of anything longer were written as they came.
  static constexpr std::size_t kMaxCollectedBytes = 64;

  // The logger of `controller` (may be none), subscribed to the SECS events.
  static std::shared_ptr<Log4JLogger> create(const std::weak_ptr<CorvaneController>& controller);

  explicit Log4JLogger(const std::weak_ptr<CorvaneController>& controller);

  void received(const secs::SecsMsgPtr& message) override;
  void received(std::span<const std::uint8_t> bytes) override;
  void sent(const secs::SecsMsgPtr& message) override;
  void sent(std::span<const std::uint8_t> bytes) override;
  void secsEvent(const secs::SecsEvent& event) override;

  void info(const std::string& text);
  void fatal(const std::string& text);
  void error(const std::string& text, const std::exception& failure);
  bool isEnabledFor(const log4cxx::LevelPtr& level) const;
  // The level of the wire log category, which every wire logger shares.
  void setAccessLevel(const log4cxx::LevelPtr& level);

  // Whether this logger writes for `controller`.
  bool belongsTo(const CorvaneController& controller) const;

  // "Log4JLogger: {effective level of the category}".
  std::string toString() const override;

 private:
  std::string describe(secs::SecsMsg& message) const;
  std::optional<std::string> describeByBeans(secs::SecsMsg& message, CorvaneController& controller) const;
  void reportFailure(const char* text, const std::exception& failure) const noexcept;
  // Runs `write`; any failure becomes "Logging Parse Error ".
  template <class Write>
  void guarded(const Write& write) noexcept;

  const log4cxx::LoggerPtr category_;
  const std::weak_ptr<CorvaneController> controller_;
  const MessageBeanPtr eventDescriber_;
  const std::string receivePrefix_;
  const std::string sendPrefix_;

  std::mutex collectedMutex_;
  std::vector<std::uint8_t> collected_;
};

}  // namespace corvane::runtime
