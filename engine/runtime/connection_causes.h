// Words that say what went wrong on the link to the equipment and what to change, added after a
// connection-status comment so that the comment a user reads names the cause and the setting.
// Plain functions over values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/secs/secs_msg.h"

namespace corvane::runtime {

// `comment` followed by one blank and `cause`; the comment alone when there is no cause.
std::string withCause(std::string_view comment, std::string_view cause);

// Advice for a link event that ended a connection attempt: the address settings to change when
// the equipment could not be reached there; nothing for other events.
std::string connectFailureCause(std::string_view eventName);

// Why a start-up step that sent `sent` got no reply it could use, from the message that ended
// its transaction and the step's status: the equipment's stream 9 answer (a rejected device id
// names its setting), an abort, T3, or a link that was not up. Nothing when none explains it.
std::string noReplyCause(const secs::SecsMsg* sent, std::int32_t status, std::int32_t deviceId);

// The error that stopped a step's message from going out, as the cause of its comment.
std::string sendFailureCause(std::string_view error);

}  // namespace corvane::runtime
