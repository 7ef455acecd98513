// The SML writer: an item tree or a message as SML text, the form the SML reader reads back to
// the same items. A list is "<L [n]" with one element per line, indented two blanks per level,
// and ">" on a line of its own; every other item is one line: "<B 0x01 0xFF>",
// "<BOOLEAN TRUE FALSE>", "<A \"text\">", "<J \"text\">" (JIS-8, katakana as half-width
// characters), "<W \"text\">" (two-byte text in UTF-8) or "<W 8 \"text\">" (another
// character-set code), "<U4 1 2 3>", "<F8 1.5>". Empty items are "<L [0]>", "<A \"\">",
// "<J \"\">", "<W \"\">" and "<U4>" (likewise for B, BOOLEAN and every number format). A number item holding
// one value in fewer or more bytes than its format's size (as received from some equipment) is
// written with its byte length: "<I4 [2 bytes] 65534>". Data items are written as the item they
// hold. Stateless functions; any thread, on items no other thread changes meanwhile.
#pragma once

#include <string>

#include "engine/secs/secs_format_interface.h"
#include "engine/secs/sml/sml_message.h"

namespace corvane::secs::sml {

// The item's SML, its first line indented by `indent` steps, without a final line break.
std::string writeItem(const SecsFormat& item, int indent = 0);

// "S1F13 W", a line break and the body when there is one, then a line break and ".".
std::string writeMessage(const SmlMessage& message);

}  // namespace corvane::secs::sml
