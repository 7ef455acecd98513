// Between the SML form of a message and the message objects of the SECS layer: an SML message
// becomes the catalogue's message for its stream and function (a generic one when the catalogue
// has none) with the W bit as written; a message object becomes SML with its body as read.
// Stateless; any thread, on messages no other thread changes meanwhile.
#pragma once

#include <optional>
#include <string>

#include "engine/secs/secs_msg.h"
#include "engine/secs/sml/sml_message.h"

namespace corvane::console {

// Throws std::invalid_argument for a W bit on a reply (an even function): no peer may answer it.
secs::SecsMsgPtr toSecsMsg(const secs::sml::SmlMessage& message);

// Throws SecsException when a received body cannot be read.
secs::sml::SmlMessage toSml(secs::SecsMsg& message);

// A warning for the first <A> item of `body` that holds a byte outside ASCII, which equipment
// may refuse; absent when every <A> is plain ASCII. The message is still the engineer's to send.
std::optional<std::string> nonAsciiWarning(const secs::SecsFormat& body);

}  // namespace corvane::console
