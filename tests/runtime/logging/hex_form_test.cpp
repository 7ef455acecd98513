// The wire log's hex form: a blank and two lower-case digits per byte, the HSMS control names on
// a whole control message of session 0xFFFF only, and a cut for blocks past the logged-text limit.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/logging/hex_form.h"
#include "engine/secs/secs_settings.h"

namespace corvane::runtime {
namespace {

// A control message of session 0xFFFF, length first, with SType `sType`.
std::vector<std::uint8_t> control(std::uint8_t sType) {
  // The first four bytes are the length 0x0a = 10, which counts the ten header bytes after it, so
  // the whole frame is 14 bytes. The session id stands at indexes 4 and 5 and the SType at index
  // 9.
  return {0x00, 0x00, 0x00, 0x0a, 0xff, 0xff, 0x00, 0x00, 0x00, sType, 0x00, 0x00, 0x00, 0x2a};
}

struct NameCase {
  std::uint8_t sType;
  const char* appended;
};

TEST(HexForm, AControlMessageOfSessionFFFFCarriesTheNameOfItsSType) {
  // The Separate text alone ends with a line break. STypes 8, 10 and 255 have no name and must add
  // nothing to the digits.
  const NameCase cases[] = {
      {1, " (HSMS Select Request)"},   {2, " (HSMS Select Response)"},   {3, " (HSMS Deselect Request)"},
      {4, " (HSMS Deselect Response)"}, {5, " (HSMS Linktest Request)"}, {6, " (HSMS Linktest Response)"},
      {7, " (HSMS Reject)"},            {9, " (HSMS Separate)\n"},       {8, ""},
      {10, ""},                         {255, ""},
  };
  for (const auto& [sType, appended] : cases) {
    const auto frame = control(sType);
    // Two digits and the terminating null: a byte prints as at most "ff".
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", sType);
    EXPECT_EQ(hexForm(frame), std::string(" 00 00 00 0a ff ff 00 00 00 ") + digits + " 00 00 00 2a" + appended)
        << "SType " << int(sType);
    // This holds for the unnamed STypes 8, 10 and 255 too, so the check goes by the frame's form
    // and not by whether a name exists.
    EXPECT_TRUE(isHsmsControlFrame(frame));
  }
}

TEST(HexForm, OnlyAWholeControlMessageOfSessionFFFFIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  auto otherSession = control(5);
  otherSession[5] = 0x01;
  auto nonZeroByte2 = control(5);
  // Index 6 is header byte 2, because the four length bytes come first.
  nonZeroByte2[6] = 0x01;
  auto dataMessage = control(0);
  auto longer = control(5);
  // The length field still says 10, so the block no longer matches the size it declares.
  longer.push_back(0x00);
  auto shorter = control(5);
  shorter.pop_back();
  const Case cases[] = {{"session id 0xFF01", otherSession}, {"header byte 2 not zero", nonZeroByte2},
                        {"SType 0", dataMessage},            {"15 bytes", longer},
                        {"13 bytes", shorter}};
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(isHsmsControlFrame(bytes)) << what;
    // Digits and blanks hold no parenthesis, so finding one would mean that a name was added.
    EXPECT_EQ(hexForm(bytes).find('('), std::string::npos) << what;
  }
}

TEST(HexForm, BytesAreBlankSeparatedLowerCaseDigits) {
  const std::vector<std::uint8_t> bytes{0x00, 0x0a, 0xff, 0x7f, 0xab};
  EXPECT_EQ(hexForm(bytes), " 00 0a ff 7f ab");
  EXPECT_EQ(hexForm({}), "");
}

TEST(HexForm, ABlockPastTheLoggedTextLimitShowsItsFirstBytesAndItsSize) {
  auto& settings = secs::SecsSettings::instance();
  const auto limit = settings.maxLoggedText();
  // The limit counts characters: at three per byte, 9 leaves room for " 01 01 01". The settings
  // object is shared by the process, so the former limit is put back below.
  settings.setMaxLoggedText(9);
  const std::vector<std::uint8_t> bytes(1000, 0x01);
  const auto text = hexForm(bytes);
  settings.setMaxLoggedText(limit);
  EXPECT_EQ(text, " 01 01 01... (1000 bytes)");
}

}  // namespace
}  // namespace corvane::runtime
