// The wire logger of a link: sees every byte block a port reads or writes, every message a
// session sends or builds from received bytes, and (as a bus listener) the SECS events. The
// loggers of the runtime implement it. Called on the transport's read and sending threads,
// so an implementation must be cheap and safe to call from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/secs/secs_event_handler.h"
#include "engine/secs/secs_msg.h"

namespace corvane::secs {

class LoggerInterface : public SecsEventListener {
 public:
  virtual void received(const SecsMsgPtr& message) = 0;
  virtual void received(std::span<const std::uint8_t> bytes) = 0;
  virtual void sent(const SecsMsgPtr& message) = 0;
  virtual void sent(std::span<const std::uint8_t> bytes) = 0;
  virtual void setDisplayBytes(bool /*on*/) {}
  virtual void setDisplayMessages(bool /*on*/) {}
  virtual void setDisplayEvents(bool /*on*/) {}
};

using LoggerPtr = std::shared_ptr<LoggerInterface>;

}  // namespace corvane::secs
