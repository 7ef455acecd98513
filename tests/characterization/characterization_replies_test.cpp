// The reply shapes characterization reads: which id items name an id, which list elements are
// taken and which skipped, and the bodies that are no list at all.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/characterization/characterization_replies.h"
#include "tests/runtime/test_tool.h"

namespace corvane::characterization {
namespace {

using runtime::test::a;
using runtime::test::b;
using runtime::test::l;
using runtime::test::u4;

// Feeds hand-built SECS items to the functions that read characterization replies, with no
// equipment or link involved. The cases draw the line between two outcomes: a body that is not a
// list throws CharacterizationError, while a single element of the wrong shape is left out and its
// neighbours are kept. Ids are read through idOf, which gives an empty optional for anything but
// one integer that fits a signed 64-bit number; 1 << 63 is one above that limit.
TEST(CharacterizationReplies, OnlyASingleIntegerNamesAnId) {
  struct Case {
    const char* what;
    secs::SecsFormatPtr item;
    std::optional<std::int64_t> id;
  };
  const std::vector<Case> cases{
      {"U4", u4(7), 7},
      {"I2 negative", std::make_shared<secs::SecsFormat32>(std::int16_t{-3}), -3},
      {"U1", std::make_shared<secs::SecsFormat51>(std::uint8_t{200}), 200},
      {"U8 beyond the signed range", std::make_shared<secs::SecsFormat50>(std::uint64_t{1} << 63), std::nullopt},
      {"an array of two", std::make_shared<secs::SecsFormat54>(std::vector<std::uint32_t>{1, 2}), std::nullopt},
      {"a zero-length U4", secs::createZeroLengthItem(secs::FormatCode::U4), std::nullopt},
      {"ASCII", a("7"), std::nullopt},
      {"F4", std::make_shared<secs::SecsFormat44>(7.0f), std::nullopt},
      {"a list", l({u4(7)}), std::nullopt},
      {"nothing", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(idOf(c.item), c.id);
  }
}

TEST(CharacterizationReplies, ElementsOfAnotherShapeAreSkippedTheRestKeptInOrder) {
  const auto body = l({
      l({u4(1), a("First"), a("C")}),
      l({u4(2), a("TooShort")}),
      l({a("3"), a("TextId"), a("")}),
      l({u4(4), u4(4), a("")}),  // a name that is no text
      u4(5),
      l({u4(6), a("Last"), a("")}),
  });
  // The 3 is the number of items an element must have. Elements 2 to 5 fail in turn on length, a
  // text id, a numeric name and not being a list, which leaves ids 1 and 6.
  const auto found = listedVariables(body, 3, "status variable list (S1F12)");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].idValue, 1);
  EXPECT_EQ(found[0].name, "First");
  EXPECT_EQ(found[1].idValue, 6);
  EXPECT_EQ(found[1].name, "Last");
}

TEST(CharacterizationReplies, ABodyThatIsNoListIsAnError) {
  EXPECT_THROW(listedVariables(u4(1), 3, "status variable list (S1F12)"), CharacterizationError);
  // A missing body, passed as null, counts as no list and throws as well.
  EXPECT_THROW(listedVariables(nullptr, 6, "constant list (S2F30)"), CharacterizationError);
  EXPECT_THROW(listedAlarms(a("x"), "alarm list (S5F6)"), CharacterizationError);
  EXPECT_THROW(listedEvents(nullptr), CharacterizationError);
}

TEST(CharacterizationReplies, AlarmsNeedAOneByteAlcd) {
  const auto found = listedAlarms(l({l({b(0x82), u4(1), a("Hot")}),
                                     l({std::make_shared<secs::SecsFormat10>(std::vector<std::uint8_t>{1, 2}), u4(2), a("Two bytes")}),
                                     l({u4(3), u4(3), a("Numeric ALCD")})}),
                                  "alarm list (S5F6)");
  ASSERT_EQ(found.size(), 1u);
  // The byte is kept whole, with its top bit: 0x82 is not reduced to 2 at this stage.
  EXPECT_EQ(found[0].alcd, 0x82);
  EXPECT_EQ(found[0].text, "Hot");
}

TEST(CharacterizationReplies, AnnotatedReportsKeepTheirVidsInPairOrder) {
  const auto event = annotatedEvent(
      l({u4(1), u4(300), l({l({u4(400), l({l({u4(12), a("x")}), l({u4(11), a("y")}), u4(13)})}), l({u4(401)})})}));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->ceid, 300);
  ASSERT_EQ(event->reports.size(), 1u);
  EXPECT_EQ(event->reports[0].rptid, 400);
  // The order is that of the reply, not sorted. The bare 13 is no pair and is skipped, and report
  // 401 is dropped because it has no list of pairs.
  EXPECT_EQ(event->reports[0].vids, (std::vector<std::int64_t>{12, 11}));
  // An event id given as text yields an empty result, not an exception.
  EXPECT_FALSE(annotatedEvent(l({u4(1), a("300"), l({})})));
}

}  // namespace
}  // namespace corvane::characterization
