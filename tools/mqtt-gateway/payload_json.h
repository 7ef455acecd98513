// The JSON payloads of the gateway. Outgoing: one library value as
// {"value":...,"kind":"Long","quality":0,"time":"2026-12-31T23:59:59.123Z"}, where kind is the
// library's kind name (String, Long, Double, Boolean, Binary, Array) or "Json" for a text that is a
// JSON document, carried as that document. Incoming: a command payload of the same shape, of which
// only "value" and the optional "kind" count (so a received payload can be sent back as it is).
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "corvane/corvane.h"

namespace corvane::mqtt {

// The payload of `value`; `json` says whether a String holds a JSON document (carriesJson).
std::string payloadOf(const ValueObject* value, bool json);

// ISO 8601 UTC time of milliseconds since 1970, with milliseconds and "Z".
std::string isoTime(std::int64_t millis);

enum class CommandKind { String, Long, Double, Boolean, Binary, Json };

// A checked command: `value` fits `kind` (an integer for Long, bytes 0..255 for Binary, ...).
struct Command {
  CommandKind kind = CommandKind::String;
  nlohmann::json value;
};

// The command in `payload`, or the text naming what is wrong with it.
std::variant<Command, std::string> parseCommand(std::string_view payload);

}  // namespace corvane::mqtt
