#include "engine/common/json_reading.h"

#include <atomic>
#include <string>

namespace corvane::common {
namespace {

using Json = nlohmann::json;

std::atomic<std::size_t>& maxDepthSetting() {
  static std::atomic<std::size_t> depth = JsonLimits::kDefaultMaxDepth;
  return depth;
}

// The library's own tree builder with the nesting counted as containers open. The parser keeps
// its stack on the heap, so only what is made of its result could recurse. (The library's
// callback parser would do as well, but it searches the parent container after each object it
// closes, which makes a long list of objects quadratic.)
class DepthCountingBuilder final : public nlohmann::json_sax<Json> {
 public:
  DepthCountingBuilder(Json& result, std::size_t maxDepth, const JsonContainerHook& onContainer)
      : builder_(result), maxDepth_(maxDepth), onContainer_(onContainer) {}

  bool null() override { return builder_.null(); }
  bool boolean(bool value) override { return builder_.boolean(value); }
  bool number_integer(number_integer_t value) override { return builder_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return builder_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override { return builder_.number_float(value, text); }
  bool string(string_t& value) override { return builder_.string(value); }
  bool binary(binary_t& value) override { return builder_.binary(value); }
  bool start_object(std::size_t elements) override {
    open();
    return builder_.start_object(elements);
  }
  bool key(string_t& value) override { return builder_.key(value); }
  bool end_object() override {
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t elements) override {
    open();
    return builder_.start_array(elements);
  }
  bool end_array() override {
    --depth_;
    return builder_.end_array();
  }
  // Thrown as what it is, so callers can tell a syntax error from a number out of range.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
    if (const auto* syntax = dynamic_cast<const Json::parse_error*>(&failure)) throw *syntax;
    if (const auto* range = dynamic_cast<const Json::out_of_range*>(&failure)) throw *range;
    throw failure;
  }

 private:
  void open() {
    if (depth_ >= maxDepth_) throw JsonNestingError("JSON nested deeper than " + std::to_string(maxDepth_) + " levels");
    if (onContainer_) onContainer_(depth_);
    ++depth_;
  }

  nlohmann::detail::json_sax_dom_parser<Json> builder_;
  std::size_t maxDepth_;
  const JsonContainerHook& onContainer_;
  std::size_t depth_ = 0;
};

}  // namespace

std::size_t JsonLimits::maxDepth() noexcept { return maxDepthSetting().load(); }

void JsonLimits::setMaxDepth(std::size_t depth) noexcept { maxDepthSetting().store(depth); }

Json parseJsonWithin(std::string_view text, std::size_t maxDepth, const JsonContainerHook& onContainer) {
  Json result;
  DepthCountingBuilder builder(result, maxDepth, onContainer);
  Json::sax_parse(text, &builder);
  return result;
}

Json parseJson(std::string_view text, const JsonContainerHook& onContainer) {
  return parseJsonWithin(text, JsonLimits::maxDepth(), onContainer);
}

std::optional<Json> parseJsonIfValid(std::string_view text) {
  try {
    return parseJson(text);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  } catch (const JsonNestingError&) {
    return std::nullopt;
  }
}

}  // namespace corvane::common
