/*
 * Builds the accepting reply from the received message's own stream and function numbers.
 */
#include "engine/gem/report_acknowledgement.h"

#include <memory>

namespace corvane::gem {

// `received` is dereferenced at once and must not be null.
secs::SecsMsgPtr acknowledgement(const secs::SecsMsgPtr& received) {
  constexpr std::uint8_t kAccepted = 0;
  secs::SecsMsgPtr reply = secs::SecsMsg::make(received->getStream(), received->getFunction() + 1,
                                               std::make_shared<secs::SecsFormat10>(kAccepted));
  reply->setPrimaryMessage(received);
  return reply;
}

}  // namespace corvane::gem
