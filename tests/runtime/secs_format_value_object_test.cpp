// The value object that carries a received item: type codes by format, the reads of every kind,
// the failure of a text that is not a number, and a copy that keeps the very item.
#include <gtest/gtest.h>

#include "engine/dataflow/value_object_interface.h"
#include "engine/runtime/secs_format_value_object.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

using dataflow::ValueObjectInterface;
using secs::SecsFormatPtr;

struct TypeCase {
  const char* name;
  SecsFormatPtr item;
  char type;
};

// A binary item is judged by its length: none or one byte counts as a number, two or more as an
// array. Two-byte text has no kind of its own among these and falls to OBJECTTYPE.
TEST(SecsFormatValueObject, TypeCodeFollowsTheItem) {
  const std::vector<TypeCase> cases{
      {"I1", std::make_shared<secs::SecsFormat31>(int8_t{-3}), ValueObjectInterface::LONGTYPE},
      {"U8", std::make_shared<secs::SecsFormat50>(uint64_t{7}), ValueObjectInterface::LONGTYPE},
      {"empty binary", std::make_shared<secs::SecsFormat10>(), ValueObjectInterface::LONGTYPE},
      {"one byte", std::make_shared<secs::SecsFormat10>(uint8_t{0x85}), ValueObjectInterface::LONGTYPE},
      {"two bytes", std::make_shared<secs::SecsFormat10>(std::vector<uint8_t>{1, 2}),
       ValueObjectInterface::ARRAYTYPE},
      {"boolean", std::make_shared<secs::SecsFormat11>(true), ValueObjectInterface::BOOLEANTYPE},
      {"F4", std::make_shared<secs::SecsFormat44>(1.5f), ValueObjectInterface::DOUBLETYPE},
      {"F8", std::make_shared<secs::SecsFormat40>(2.5), ValueObjectInterface::DOUBLETYPE},
      {"ASCII", std::make_shared<secs::SecsFormat20>("x"), ValueObjectInterface::STRINGTYPE},
      {"list", std::make_shared<secs::SecsFormat00>(), ValueObjectInterface::ARRAYTYPE},
      {"two-byte text", secs::createSecsFormat(secs::FormatCode::TwoByteText),
       ValueObjectInterface::OBJECTTYPE},
  };
  for (const auto& c : cases) {
    const SecsFormatValueObject value(c.item);
    EXPECT_EQ(value.getType(), c.type) << c.name;
    EXPECT_EQ(value.getQuality(), ValueObjectInterface::QUALITY_GOOD) << c.name;
    // This compares pointers, so the value object must hold the very item it was given and not an
    // equal one.
    EXPECT_EQ(value.getSecsFormat(), c.item) << c.name;
  }
}

// Each kind of item is read in more than one way, since a reader may ask for a number, a text or
// bytes without knowing the format.
TEST(SecsFormatValueObject, ReadsTheItemsValue) {
  // Read as a signed byte, 0x85 would be -123 instead of 133.
  const SecsFormatValueObject alcd(std::make_shared<secs::SecsFormat10>(uint8_t{0x85}));
  EXPECT_EQ(alcd.getLongValue(), 133) << "a binary byte is a code, read unsigned";
  EXPECT_EQ(alcd.getBinaryValue(), std::vector<uint8_t>{0x85});

  const SecsFormatValueObject real(std::make_shared<secs::SecsFormat40>(2.5));
  EXPECT_DOUBLE_EQ(real.getDoubleValue(), 2.5);
  // The fraction is cut off, so 2.5 reads as 2.
  EXPECT_EQ(real.getLongValue(), 2);

  const SecsFormatValueObject text(std::make_shared<secs::SecsFormat20>("42"));
  EXPECT_EQ(text.getLongValue(), 42);
  EXPECT_EQ(text.getStringValue(), "42");
  // The bytes of a text are its character codes, not the number 42 that the text spells.
  EXPECT_EQ(text.getBinaryValue(), (std::vector<uint8_t>{'4', '2'}));

  const SecsFormatValueObject flag(std::make_shared<secs::SecsFormat11>(true));
  EXPECT_TRUE(flag.getBoolValue());
  EXPECT_EQ(flag.getLongValue(), 1);

  const SecsFormatValueObject list(std::make_shared<secs::SecsFormat00>(
      std::vector<SecsFormatPtr>{std::make_shared<secs::SecsFormat54>(uint32_t{1})}));
  // A list is handed out as value objects, one for each element, so nested items are read through
  // the same interface. The object is kept in a local because getIf() gives a pointer into it.
  const dataflow::ObjectValue object = list.getObjectValue();
  const auto* elements = object.getIf<dataflow::ValueObjectList>();
  ASSERT_NE(elements, nullptr);
  ASSERT_EQ(elements->size(), 1u);
  EXPECT_EQ(elements->front()->getLongValue(), 1);
}

// A failed number read throws and does not fall back to 0, so a caller can tell "idle" from a real
// zero. A list fails the same way even when it is empty, yet as text an empty list reads as an
// empty string.
TEST(SecsFormatValueObject, TextThatIsNotANumberAndListsFailAsNumbers) {
  const SecsFormatValueObject text(std::make_shared<secs::SecsFormat20>("idle"));
  EXPECT_THROW(text.getLongValue(), dataflow::NumberFormatError);
  const SecsFormatValueObject list(std::make_shared<secs::SecsFormat00>());
  EXPECT_THROW(list.getDoubleValue(), dataflow::NumberFormatError);
  EXPECT_EQ(list.getStringValue(), "");
}

// The copy shares the item, so both objects point at the same one, while the quality and the time
// stamp are carried over.
TEST(SecsFormatValueObject, CopyKeepsTheSameItemAndMetadata) {
  const auto item = std::make_shared<secs::SecsFormat54>(uint32_t{9});
  SecsFormatValueObject value(item);
  // A new value starts with good quality, so it is set to bad here; otherwise a copy that lost the
  // quality would pass unnoticed.
  value.setQuality(ValueObjectInterface::QUALITY_BAD);
  const auto copy = value.copy();
  // The copy comes back through the general interface. The cast shows that it is still this class
  // and has not become a plain number, which would have lost the item.
  const auto* same = dynamic_cast<const SecsFormatValueObject*>(copy.get());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->getSecsFormat(), item);
  EXPECT_EQ(same->getQuality(), ValueObjectInterface::QUALITY_BAD);
  EXPECT_EQ(same->getTimeMillis(), value.getTimeMillis());
}

// The 9 stands without quotes, so the item is written as a number. Only this part of the text is
// checked, which leaves the other fields free to change.
TEST(SecsFormatValueObject, JsonIsThatOfThePlainValue) {
  const SecsFormatValueObject value(std::make_shared<secs::SecsFormat54>(uint32_t{9}));
  EXPECT_NE(value.toJSON().find("\"value\":9"), std::string::npos) << value.toJSON();
}

}  // namespace
}  // namespace corvane::runtime
