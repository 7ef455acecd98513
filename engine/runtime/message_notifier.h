// The reply status codes a bean reports on its "responseStatus" output, and the listener that
// hears them for a bean it registered with the controller. A notifier is called on the thread
// that reported the status (a transport thread or the sender) and must not block for long.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane::runtime {

class ORVOMessageBean;

class MessageNotifier {
 public:
  static constexpr int32_t NO_ERROR = 0;
  static constexpr int32_t TIMEOUT_ERROR = 1;
  static constexpr int32_t S9_ERROR = 2;
  static constexpr int32_t F0_ERROR = 3;
  static constexpr int32_t CANNOT_SEND = 4;
  static constexpr int32_t UNSOLICITED = -1;

  virtual ~MessageNotifier() = default;
  virtual void messageReceived(int32_t status, const std::shared_ptr<ORVOMessageBean>& bean) = 0;
};

}  // namespace corvane::runtime
