/*
 * Turns plain values and received items into data items that fit the table entry of their name.
 * Each route looks up the entry first, then checks the value kind or the item's format, applies
 * the length rules and wraps the result with the Checked key. Settings are read while an item is
 * made, so changing one later leaves existing data items as they are.
 */
#include "engine/secs/secs_data_structure.h"

#include <stdexcept>

#include "engine/secs/data_id_counter.h"
#include "engine/secs/data_item_settings.h"
#include "engine/secs/secs_time_text.h"

namespace corvane::secs {
namespace {

// The two alarm limits are chosen by altx40Char, the two model text lengths by softrev20Char; the
// DSPER length is fixed.
constexpr std::size_t kAlarmTextLength = 120;
constexpr std::size_t kShortAlarmTextLength = 40;
constexpr std::int64_t kModelTextLength = 6;
constexpr std::int64_t kLongModelTextLength = 20;
constexpr std::int64_t kDsperLength = 8;

const DataItemType& typeNamed(std::string_view name) {
  const DataItemType* type = data_item_table::find(name);
  // Throwing here lets the callers use the entry without a null check.
  if (type == nullptr) throw SecsException("Unknown data item " + std::string(name));
  return *type;
}

const char* kindText(ValueKind kind) {
  switch (kind) {
    case ValueKind::Text: return "a text";
    case ValueKind::Boolean: return "a boolean";
    case ValueKind::Int8: return "an 8-bit integer";
    case ValueKind::Int16: return "a 16-bit integer";
    case ValueKind::Int32: return "a 32-bit integer";
    case ValueKind::Int64: return "a 64-bit integer";
    case ValueKind::Float: return "a float";
    case ValueKind::Double: return "a double";
    case ValueKind::Bytes: return "bytes";
  }
  return "a value";
}

int makerFor(const DataItemType& type, ValueKind kind) {
  // A 32-bit integer for the DATAID rule takes its format from the settings, not from the table.
  // Other kinds of value for the same item still follow the table.
  if (type.rule == SpecialRule::DataId && kind == ValueKind::Int32) {
    return DataItemSettings::instance().dataIdFormat();
  }
  const int format = type.makerFor(kind);
  if (format == kNotOffered) {
    throw SecsException(std::string(type.name) + " DataStructure cannot be made from " +
                        kindText(kind));
  }
  return format;
}

void checkFormat(const DataItemType& type, const SecsFormat& item) {
  if (type.accepts.contains(formatNumber(item.formatCode()))) return;
  const std::string name(type.name);
  // An item that accepts everything but lists gets a message naming the one refused format instead
  // of a long list of accepted ones.
  if (type.accepts == FormatSet::any().without(0)) {
    throw SecsException(name + " DataStructure cannot be a list (SecsFormat00)");
  }
  throw SecsException(name + " DataStructure only understands Secs Format " +
                      type.accepts.describe());
}

// The bits hold the value widened to 64 bits, and each cast keeps the low ones in the width and
// sign of the format. An int of -1 arrives as 64 set bits: format 30 holds -1, format 51 holds
// 255.
SecsFormatPtr integerItem(int format, std::uint64_t bits) {
  switch (format) {
    case 10: return std::make_shared<SecsFormat10>(static_cast<std::uint8_t>(bits));
    case 30: return std::make_shared<SecsFormat30>(static_cast<std::int64_t>(bits));
    case 31: return std::make_shared<SecsFormat31>(static_cast<std::int8_t>(bits));
    case 32: return std::make_shared<SecsFormat32>(static_cast<std::int16_t>(bits));
    case 34: return std::make_shared<SecsFormat34>(static_cast<std::int32_t>(bits));
    case 50: return std::make_shared<SecsFormat50>(bits);
    case 51: return std::make_shared<SecsFormat51>(static_cast<std::uint8_t>(bits));
    case 52: return std::make_shared<SecsFormat52>(static_cast<std::uint16_t>(bits));
    case 54: return std::make_shared<SecsFormat54>(static_cast<std::uint32_t>(bits));
    // The format comes from the table or the settings, not from a peer, so a wrong one is a
    // programming error and not a SecsException.
    default: throw std::logic_error("No integer item of format " + std::to_string(format));
  }
}

bool longModelTexts() { return DataItemSettings::instance().softrev20Char(); }

// MDLN and SOFTREV: exactly six characters, or at most twenty in the long form.
void fitModelText(SecsFormat& text) {
  // A text of 8 characters stays whole in the long form and is cut to 6 in the short one. A text
  // of 4 stays as it is in the long form and is brought up to 6 in the short one.
  if (longModelTexts()) {
    if (static_cast<std::int64_t>(text.getLength()) > kLongModelTextLength) {
      text.setLength(kLongModelTextLength);
    }
  } else if (static_cast<std::int64_t>(text.getLength()) != kModelTextLength) {
    text.setLength(kModelTextLength);
  }
}

// Must state the same rule as fitModelText, because fromItem calls that function only when this
// one returns false.
bool modelTextFits(const SecsFormat& text) {
  const auto length = static_cast<std::int64_t>(text.getLength());
  return longModelTexts() ? length <= kLongModelTextLength : length == kModelTextLength;
}

}  // namespace

// Unless a length rule applies, the result shares the given item instead of copying it, so a
// change made through one is seen through the other. Nested data items are unwrapped down to the
// plain item, which is then checked for the new name.
SecsDataStructurePtr SecsDataStructure::fromItem(std::string_view name, SecsFormatPtr item) {
  const DataItemType& type = typeNamed(name);
  while (item && item->isDataItem()) item = static_cast<const SecsDataStructure&>(*item).theData();
  // Tested after the unwrapping, so it covers a null argument as well as a data item that holds
  // null.
  if (!item) throw SecsException(std::string(name) + " DataStructure needs an item");
  checkFormat(type, *item);
  // Length rules change a copy: the received tree stays as it was read.
  if (item->formatCode() == FormatCode::Ascii) {
    if (type.rule == SpecialRule::FixedSix && !modelTextFits(*item)) {
      item = item->clone();
      fitModelText(*item);
    } else if (type.rule == SpecialRule::Dsper &&
               static_cast<std::int64_t>(item->getLength()) > kDsperLength) {
      item = item->clone();
      item->setLength(kDsperLength);
    }
  }
  return std::make_shared<SecsDataStructure>(Checked{}, type, std::move(item));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name, std::string_view text) {
  const DataItemType& type = typeNamed(name);
  // Called only for its exception; the format it returns is not used, since a text is always
  // stored as format 20.
  makerFor(type, ValueKind::Text);
  auto item = std::make_shared<SecsFormat20>(std::string(text));
  if (type.rule == SpecialRule::FixedSix) fitModelText(*item);
  if (type.rule == SpecialRule::AlarmText) {
    const std::size_t limit =
        DataItemSettings::instance().altx40Char() ? kShortAlarmTextLength : kAlarmTextLength;
    // The item was made just above and nobody else holds it, so it is shortened in place. A text
    // of 150 characters becomes 120, or 40 in the short form; shorter texts are not padded.
    if (item->getLength() > limit) item->setLength(static_cast<std::int64_t>(limit));
  }
  return std::make_shared<SecsDataStructure>(Checked{}, type, std::move(item));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name, bool value) {
  const DataItemType& type = typeNamed(name);
  makerFor(type, ValueKind::Boolean);
  return std::make_shared<SecsDataStructure>(Checked{}, type, std::make_shared<SecsFormat11>(value));
}

// Unlike the text and float factories, this one uses the format that makerFor returns, so the same
// integer can be stored in different widths for different names.
SecsDataStructurePtr SecsDataStructure::makeInteger(std::string_view name, ValueKind kind,
                                                    std::uint64_t bits) {
  const DataItemType& type = typeNamed(name);
  return std::make_shared<SecsDataStructure>(Checked{}, type,
                                             integerItem(makerFor(type, kind), bits));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name, float value) {
  const DataItemType& type = typeNamed(name);
  makerFor(type, ValueKind::Float);
  return std::make_shared<SecsDataStructure>(Checked{}, type, std::make_shared<SecsFormat44>(value));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name, double value) {
  const DataItemType& type = typeNamed(name);
  makerFor(type, ValueKind::Double);
  return std::make_shared<SecsDataStructure>(Checked{}, type, std::make_shared<SecsFormat40>(value));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name,
                                             std::vector<std::uint8_t> bytes) {
  const DataItemType& type = typeNamed(name);
  makerFor(type, ValueKind::Bytes);
  return std::make_shared<SecsDataStructure>(Checked{}, type,
                                             std::make_shared<SecsFormat10>(std::move(bytes)));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name, Clock::time_point time) {
  const DataItemType& type = typeNamed(name);
  // The rule alone decides here; the table's value kinds are not asked for a date.
  if (type.rule != SpecialRule::Time) {
    throw SecsException(std::string(name) + " DataStructure cannot be made from a date");
  }
  const bool twelve = DataItemSettings::instance().twelveCharacterTime();
  return std::make_shared<SecsDataStructure>(
      Checked{}, type, std::make_shared<SecsFormat20>(detail::timeText(time, twelve)));
}

SecsDataStructurePtr SecsDataStructure::make(std::string_view name) {
  const DataItemType& type = typeNamed(name);
  switch (type.rule) {
    // Each call uses up a number of the shared counter, even if the data item is then thrown away.
    case SpecialRule::DataId: return make(name, DataIdCounter::instance().next());
    case SpecialRule::Time: return make(name, Clock::now());
    // The text has exactly six characters, so it fits both model text forms unchanged.
    case SpecialRule::FixedSix: return make(name, "NotSet");
    default: throw SecsException(std::string(name) + " DataStructure needs a value");
  }
}

std::optional<SecsDataStructure::Clock::time_point> SecsDataStructure::timeValue() const {
  return detail::parseTimeText(theData_->getStringValue());
}

std::string SecsDataStructure::toString() const {
  // Only items with code texts go further; the rest show the held item's own text.
  if (type_->codes == nullptr) return theData_->toString();
  // Must come before the value is read, since an empty item has no code to look up.
  if (theData_->zeroLength()) return "Not Initialized";
  const bool binary = theData_->formatCode() == FormatCode::Binary;
  return type_->codeText(binary ? theData_->getIntValue()
                                : static_cast<int>(theData_->getLongValue()));
}

bool SecsDataStructure::equals(const SecsFormat& other) const {
  if (!other.isDataItem()) return false;
  const auto& item = static_cast<const SecsDataStructure&>(other);
  // Table entries are compared by address, so a different name means unequal even when the
  // contents match. The text comes from the held item, not from the code texts. A plain item is
  // never equal to a data item here.
  return item.type_ == type_ && item.theData_->toString(0) == theData_->toString(0);
}

SecsFormatPtr SecsDataStructure::clone() const {
  // The held item is copied too, so changes to the clone do not reach this one; the table entry is
  // shared.
  return std::make_shared<SecsDataStructure>(Checked{}, *type_, theData_->clone());
}

void SecsDataStructure::setNumberOfLengthBytes(int count) {
  // Zero is refused as well, and the held item is left untouched when this throws.
  if (count < 1 || count > 3) {
    throw std::invalid_argument("Invalid number of length bytes " + std::to_string(count));
  }
  theData_->setNumberOfLengthBytes(count);
}

}  // namespace corvane::secs
