// Helpers the report decoders share: reading the items of a received body whatever form they
// take (plain items, or data items wrapping them), and making each publishing step on its own
// so that one failing write does not stop the rest. Stateless; any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/secs/secs_format.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem::detail {

// The category of the message beans' texts, where the decoders' check and publish texts go.
const log4cxx::LoggerPtr& beanLogger();

// The item itself, or the item a data item wraps.
secs::SecsFormatPtr plainItem(const secs::SecsFormatPtr& item);

// The message's body as read (null when it has none or it cannot be read).
secs::SecsFormatPtr bodyOf(secs::SecsMsg& message);

// The elements of a list item; absent for anything else.
std::optional<std::vector<secs::SecsFormatPtr>> listElements(const secs::SecsFormatPtr& item);

// An id: an integer item (I1 ... I8, U1 ... U8) holding exactly one value.
bool isIdItem(const secs::SecsFormatPtr& item);

// "No match at \"{element}\"".
std::string noMatchAt(std::string_view element);

// Runs one publishing step; a failure is logged with `what` and swallowed.
template <class Step>
void attempt(std::string_view what, Step&& step) {
  try {
    step();
  } catch (const std::exception& failure) {
    LOG4CXX_INFO(beanLogger(), "Failed to publish " << what << ": " << failure.what());
  }
}

}  // namespace corvane::gem::detail
