// Helpers of the equipment's handlers for building answers and reading the host's bodies: the
// answer to a request on the request's session, the abort (SxF0) and S9 reports, items of the
// model's id formats, and readers that throw BadStructure for a body of the wrong shape (the
// caller answers S9F7). Stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gem/equipment/equipment_model.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem::equipment::detail {

class BadStructure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reply of `function` to `request` with `body`, linked to it (same session and system bytes).
secs::SecsMsgPtr replyTo(const secs::SecsMsgPtr& request, int function, secs::SecsFormatPtr body);
// Sends an answer on the request's session; false (logged) when it could not go out.
bool sendAnswer(const secs::SecsMsgPtr& answer);
// SxF0 for a primary that asked for a reply; nothing for one that did not.
void abortTransaction(const secs::SecsMsgPtr& request);
// The S9 report of `function` (3, 5, 7) about the request.
void sendS9(const secs::SecsMsgPtr& request, int function);

secs::SecsFormatPtr binary(std::uint8_t code);
secs::SecsFormatPtr ascii(std::string text);
std::shared_ptr<secs::SecsFormat00> list(std::vector<secs::SecsFormatPtr> items = {});

// The body as items; null for a message without one.
secs::SecsFormatPtr bodyOf(const secs::SecsMsgPtr& message);
// The list, else BadStructure; `size` checks its length when not negative.
const secs::SecsFormat00& asList(const secs::SecsFormatPtr& item, long size = -1);
// An integer item's value (any signed or unsigned format, one value), else BadStructure.
std::int64_t asInteger(const secs::SecsFormatPtr& item);
// A list of integers (ids), else BadStructure.
std::vector<std::int64_t> asIntegers(const secs::SecsFormatPtr& item);
// A single-byte binary, boolean or integer code, else BadStructure.
std::int64_t asCode(const secs::SecsFormatPtr& item);
bool isIntegerItem(const secs::SecsFormatPtr& item);
// The first byte of a one-byte code item in a reply, or -1 when it is none.
int codeOf(const secs::SecsFormatPtr& item);

// Writes a state variable of the model in the variable's own format; false when the model
// has no such variable. Observers are not told: the machines write these themselves.
bool writeStateVariable(EquipmentModel& model, std::string_view name, std::int64_t value);
// The variable's value as an integer, or `fallback` when it is missing or not a number.
std::int64_t integerValue(const EquipmentModel& model, std::string_view name, std::int64_t fallback);

// "S2F41".
std::string keyOf(int stream, int function);
std::string keyOf(const secs::SecsMsg& message);

// Bytes as lower-case hex text, and back (nothing for a text that is not such hex).
std::string hex(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> unhex(const std::string& text);

}  // namespace corvane::gem::equipment::detail
