// The catalogue of the stream/function pairs the engine knows: for each its name ("S6F11"),
// long name, body structure, fallback structures, default W bit and the multi-block inquiry it
// needs when it is large. One immutable table, parsed on first use; any thread may read it.
// A received message whose pair is not here is a generic message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/secs/body_structure.h"

namespace corvane::secs {

// The message that asks the peer for permission before a large message is sent, and what it
// carries: S2F39 and S6F5 a DATAID and the total length, S7F1 the PPID and the length, S2F1 an
// empty SPID and the length.
enum class MultiBlockInquiry { None, S2F39, S6F5, S7F1, S2F1 };

struct MessageType {
  std::uint8_t stream = 0;
  std::uint8_t function = 0;
  std::string name;      // "S" + stream + "F" + function
  std::string longName;  // used in error texts; empty when the message has none
  std::optional<BodyStructure> body;       // absent: the message carries no fixed body
  std::vector<BodyStructure> fallbacks;    // tried in order when the body does not convert
  bool defaultReplyBit = false;
  // When every fallback fails, report the failure against the own structure rather than
  // the last fallback's.
  bool reportsOwnFailure = false;
  // This message is itself the inquiry of a multi-block exchange.
  bool isMultiBlockInquiry = false;
  MultiBlockInquiry inquiry = MultiBlockInquiry::None;
};

namespace message_catalogue {

// The entry for a stream and function, or null.
const MessageType* find(int stream, int function);
// The entry for a name such as "S1F3", or null.
const MessageType* find(std::string_view name);
// Every entry, ordered by stream and function.
std::span<const MessageType> all();

}  // namespace message_catalogue

}  // namespace corvane::secs
