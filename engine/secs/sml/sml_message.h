// One SECS-II message as SML carries it: stream, function, W bit and the optional body item.
// Device id and system bytes belong to the transport and are not part of the text. A plain
// value; the body is shared like any item.
#pragma once

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs::sml {

struct SmlMessage {
  int stream = 0;         // 0..127
  int function = 0;       // 0..255
  bool replyBit = false;  // "W": the sender waits for a reply
  SecsFormatPtr body;     // null for a message without body
};

}  // namespace corvane::secs::sml
