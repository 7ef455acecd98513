/*
 * Builds pairs of beans from a table of inquiry messages: a decoding bean that accepts the inquiry
 * and the one-byte reply bean it answers with. A separate check of an engine property tells
 * whether the pairs are wanted.
 */
#include "engine/runtime/multi_block_grants.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/gem_report_beans.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

// The reply is function + 1, so {2, 39} gives S2F39 answered by S2F40. The array size must match
// the entries: a larger one would be filled up with {0, 0} and make an S0F0 bean.
constexpr std::array<std::pair<int, int>, 10> kInquiries{
    {{2, 39}, {3, 15}, {4, 25}, {6, 5}, {7, 1}, {13, 11}, {14, 23}, {15, 1}, {16, 1}, {19, 19}}};

std::string sf(int stream, int function) { return "S" + std::to_string(stream) + "F" + std::to_string(function); }

MessageBeanPtr grant(int stream, int function) {
  auto d = std::make_shared<BeanDescription>();
  d->name = "MultiblockGrant" + sf(stream, function);
  d->stream = stream;
  d->function = function;
  d->direction = BeanDirection::Out;
  d->body = ItemField::item("GRANT", std::make_shared<secs::SecsFormat10>(std::uint8_t{0}));
  return makeDescribedBean(d->name, d);
}

}  // namespace

CorvaneController::BeanList makeMultiBlockGrants() {
  CorvaneController::BeanList beans;
  // An inquiry is granted whatever it announces.
  const DecodingBean::Decoding anyBody{[](secs::SecsMsg&, bool) { return true; },
                                       [](secs::SecsMsg&) { return true; }};
  for (const auto& [stream, function] : kInquiries) {
    beans.push_back(makeMessageBean<DecodingBean>("MultiblockRequest" + sf(stream, function), stream, function,
                                                  true, anyBody, grant(stream, function + 1)));
  }
  return beans;
}

bool grantsMultiBlockInquiries() {
  const auto text = embedding::EngineProperties::global().get("corvane.noautomultiblock");
  if (!text) return true;
  std::string trimmed = *text;
  trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
  // Text of blanks only has been erased whole by now and counts as unset. "True" or " t" turns the
  // grants off, while "false" or "1" leaves them on.
  return trimmed.empty() || std::tolower(static_cast<unsigned char>(trimmed.front())) != 't';
}

}  // namespace corvane::runtime
