// The acknowledgement the host answers a received report with: S6F12 for S6F11, S6F14 for
// S6F13, S6F2 for S6F1, S5F2 for S5F1, each carrying the binary code 0 (accepted) and linked to
// the received message as its reply. Stateless; any thread.
#pragma once

#include "engine/secs/secs_msg.h"

namespace corvane::gem {

// The reply (function + 1) to `received` with a one-byte binary body 0. Throws SecsException
// when the catalogue has no such reply.
secs::SecsMsgPtr acknowledgement(const secs::SecsMsgPtr& received);

}  // namespace corvane::gem
