/*
 * Reads an alarm message and fans its values out to a ReportSink. check and publish share
 * readAlarm, which yields all three items or names the one that failed, so publish writes nothing
 * for a message that check rejects. The fixed item sources are written first; the model lookup
 * then decides the alarm's name and what else follows.
 */
#include "engine/gem/alarm_report_decoder.h"

#include <optional>

#include "engine/gem/detail/received_items.h"
#include "engine/secs/json_encode_decode.h"

namespace corvane::gem {
namespace {

using detail::beanLogger;
using secs::SecsFormatPtr;

struct AlarmItems {
  SecsFormatPtr alcd;
  SecsFormatPtr alid;
  SecsFormatPtr altx;
};

// The three items, or the name of the element that does not fit.
struct ReadAlarm {
  std::optional<AlarmItems> items;
  std::string failure;
};

ReadAlarm readAlarm(secs::SecsMsg& message) {
  const auto elements = detail::listElements(detail::bodyOf(message));
  // Gives nullptr without a list or past its end, so missing and ill-typed elements fail the same
  // tests below. Elements after the third are ignored.
  const auto element = [&elements](std::size_t index) -> SecsFormatPtr {
    return elements && index < elements->size() ? (*elements)[index] : nullptr;
  };
  const SecsFormatPtr alcd = element(0);
  const SecsFormatPtr alid = element(1);
  const SecsFormatPtr altx = element(2);
  // One byte: without it there is neither a category nor a set bit to publish.
  if (alcd == nullptr || alcd->formatCode() != secs::FormatCode::Binary || alcd->getLength() != 1)
    return {std::nullopt, detail::noMatchAt("alcd")};
  if (altx == nullptr || altx->formatCode() != secs::FormatCode::Ascii)
    return {std::nullopt, detail::noMatchAt("altx")};
  if (!detail::isIdItem(alid)) return {std::nullopt, detail::noMatchAt("alid")};
  return {AlarmItems{alcd, alid, altx}, {}};
}

}  // namespace

bool AlarmReportDecoder::check(secs::SecsMsg& message, bool log) const {
  const ReadAlarm read = readAlarm(message);
  if (log && !read.items) LOG4CXX_INFO(beanLogger(), read.failure);
  return read.items.has_value();
}

bool AlarmReportDecoder::publish(secs::SecsMsg& message) {
  const std::string timestamp = dataflow::NTPDate::toString(dataflow::NTPDate::now());
  const ReadAlarm read = readAlarm(message);
  if (!read.items) return false;
  const AlarmItems& items = *read.items;
  const auto alcd = static_cast<std::uint8_t>(items.alcd->getIntValue());
  constexpr std::uint8_t kCategoryBits = 0x7F;
  // The top bit tells set from cleared: 0x85 gives category 5 and true, 0x05 the same category and
  // false.
  const bool set = (alcd & ~kCategoryBits) != 0;

  detail::attempt("Alarm.ALCD", [&] { sink_.writeInteger("Alarm.ALCD", alcd & kCategoryBits); });
  detail::attempt("Alarm.AlarmSet",
                  [&] { sink_.writeItem("Alarm.AlarmSet", std::make_shared<secs::SecsFormat11>(set)); });
  detail::attempt("Alarm.ALTX", [&] { sink_.writeItem("Alarm.ALTX", items.altx); });
  detail::attempt("Alarm.ALID", [&] { sink_.writeItem("Alarm.ALID", items.alid); });

  const std::int64_t alid = items.alid->getLongValue();
  const std::optional<std::string> dataSource =
      model_.read([alid](const GemHostModel& model) -> std::optional<std::string> {
        const GemAlarmVariable* alarm = model.getALID(alid);
        return alarm != nullptr ? std::optional(alarm->getDataSourceName()) : std::nullopt;
      });
  AlarmValues values{alid, alcd, items.altx->getStringValue(), "Alarm " + items.alid->toString()};
  if (dataSource) {
    // Cuts the five-character prefix, so ALID.DoorOpen becomes DoorOpen. An alarm the model lacks
    // keeps the name made from its id.
    values.alarmName = dataSource->substr(std::string_view("ALID.").size());
    if (!sink_.hasDataSource(*dataSource)) {
      // A known alarm is published through its own data source or not at all.
      LOG4CXX_INFO(beanLogger(), "No data source \"" << *dataSource << "\" for alarm " << alid);
      // True because the message was an alarm report: the item sources above were written, but the
      // JSON text and the listeners are skipped.
      return true;
    }
    detail::attempt(*dataSource, [&] { sink_.writeInteger(*dataSource, set ? 1 : 0); });
  }
  // Carries the whole ALCD byte, unlike Alarm.ALCD: 133 rather than 5 for 0x85.
  const std::string json = secs::JSONEncodeDecode::alarmToJSON(
      secs::JsonAlarm{std::to_string(alid), values.altx, alcd}, timestamp);
  detail::attempt("Alarm", [&] { sink_.writeText("Alarm", json); });
  detail::attempt("alarm listeners", [&] { sink_.alarmReceived(values); });
  return true;
}

}  // namespace corvane::gem
