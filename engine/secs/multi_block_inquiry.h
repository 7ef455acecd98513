// The inquiry that asks the peer for permission before a large message is sent: S2F39 or S6F5
// with the message's DATAID and its body length, S7F1 with its PPID, S2F1 with an empty SPID.
// Stateless; called by the transaction layer on the sending thread.
#pragma once

#include "engine/secs/secs_msg.h"

namespace corvane::secs {

// The inquiry for `message`, for its session; null when its class names none. The DATAID or
// PPID is the body's own; a body without one gets a new DATAID (or an empty PPID). Throws
// SecsException when the body cannot be written.
SecsMsgPtr multiBlockInquiryFor(SecsMsg& message);

}  // namespace corvane::secs
