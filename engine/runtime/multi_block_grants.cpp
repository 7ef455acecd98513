#include "engine/runtime/multi_block_grants.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/gem_report_beans.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

// The reply is function + 1, so {2, 39} gives S2F39 answered by S2F40. The array size must match
// the entries: a larger one would be filled up with {0, 0} and make an S0F0 bean.
constexpr std::array<std::pair<int, int>, 10> kInquiries{
    {{2, 39}, {3, 15}, {4, 25}, {6, 5}, {7, 1}, {13, 11}, {14, 23}, {15, 1}, {16, 1}, {19, 19}}};

// "No space available" in every grant code (GRANT, GRANT6, PPGNT, RMGRNT).
constexpr std::uint8_t kNoSpace = 2;
constexpr std::uint64_t kHeaderLength = 10;

std::string sf(int stream, int function) { return "S" + std::to_string(stream) + "F" + std::to_string(function); }

bool isInteger(secs::FormatCode code) {
  using enum secs::FormatCode;
  return code == I1 || code == I2 || code == I4 || code == I8 || code == U1 || code == U2 || code == U4 ||
         code == U8;
}

// A message longer than the transport reads would be refused once sent, so it is not granted.
bool fitsTheMessageLimit(std::uint64_t bodyLength) {
  const std::uint64_t limit = secs::hsms::HsmsSettings::instance().maxMessageLength();
  return bodyLength <= limit - kHeaderLength;
}

// The length an inquiry announces: the integer that ends its list (DATALENGTH, LENGTH or
// RMDATASIZE); absent when the body holds none.
std::optional<std::uint64_t> announcedLength(secs::SecsMsg& inquiry) {
  try {
    const auto body = inquiry.getDataFormats();
    const auto* list = dynamic_cast<const secs::SecsFormat00*>(body.get());
    if (!list || list->empty()) return std::nullopt;
    const auto last = list->elementAt(list->size() - 1);
    if (!last || !isInteger(last->formatCode()) || last->getLength() == 0) return std::nullopt;
    const std::int64_t value = last->getLongValue();
    // A U8 beyond the signed range reads negative; it is longer than any limit all the same.
    if (value < 0) return last->formatCode() == secs::FormatCode::U8 ? std::optional<std::uint64_t>(UINT64_MAX)
                                                                     : std::nullopt;
    return static_cast<std::uint64_t>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

class MultiBlockGrantBean final : public ORVOOutMessageBean {
 public:
  using ORVOOutMessageBean::ORVOOutMessageBean;

  secs::SecsMsgPtr createReplyTo(secs::SecsMsg& inquiry) override {
    auto reply = createMessage();
    const auto length = announcedLength(inquiry);
    if (reply && length && !fitsTheMessageLimit(*length)) {
      reply->replaceDataWith(std::make_shared<secs::SecsFormat10>(kNoSpace));
    }
    return reply;
  }
};

MessageBeanPtr grant(int stream, int function) {
  auto d = std::make_shared<BeanDescription>();
  d->name = "MultiblockGrant" + sf(stream, function);
  d->stream = stream;
  d->function = function;
  d->direction = BeanDirection::Out;
  d->body = ItemField::item("GRANT", std::make_shared<secs::SecsFormat10>(std::uint8_t{0}));
  return makeMessageBean<MultiBlockGrantBean>(d->name, d);
}

}  // namespace

CorvaneController::BeanList makeMultiBlockGrants() {
  CorvaneController::BeanList beans;
  // An inquiry is recognised whatever it announces; its grant says whether it fits.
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
