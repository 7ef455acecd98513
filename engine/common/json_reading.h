// How the engine parses a JSON text that comes from outside (the application, a file, a topic
// payload). Nesting is counted while the text is parsed, so a document nested deeper than the
// limit is refused before anything walks it: the JSON library writes and compares its values
// by recursion, one call per level, and a text nested a hundred thousand deep would overflow
// the stack of whatever quoted it in an error. The limit is process-wide; any thread may parse
// or change it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/common/error_kind.h"

namespace corvane::common {

class JsonNestingError : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::JSON_NESTING; }
  using std::runtime_error::runtime_error;
};

class JsonLimits {
 public:
  static constexpr std::size_t kDefaultMaxDepth = 64;

  // The most objects and arrays one value may be nested in each other (a flat object is 1).
  static std::size_t maxDepth() noexcept;
  static void setMaxDepth(std::size_t depth) noexcept;
};

// Told of every object and array as it opens, with its depth (the document itself is 0).
using JsonContainerHook = std::function<void(std::size_t depth)>;

// The value of `text`. Throws nlohmann::json::parse_error for a syntax error and
// JsonNestingError ("JSON nested deeper than 64 levels") past the limit; what `onContainer`
// throws ends the parse too.
nlohmann::json parseJson(std::string_view text, const JsonContainerHook& onContainer = {});
// parseJson with a limit of its own, for a reader whose depth follows another setting.
nlohmann::json parseJsonWithin(std::string_view text, std::size_t maxDepth, const JsonContainerHook& onContainer = {});

// parseJson for callers that only ask whether the text is a JSON value: nothing for any failure.
[[nodiscard]] std::optional<nlohmann::json> parseJsonIfValid(std::string_view text);

}  // namespace corvane::common
