/*
 * Checks how named data items turn values into typed formats and which formats they accept. A
 * lookup table gives, per item name, the accepted formats and the format made from a kind of
 * value; the tests build items from plain values or around received formats, then read back code,
 * text, number or time. Settings and the DATAID counter are process-wide and influence items made
 * after a change, so a test changes a setting first and makes its items afterwards.
 */
#include "engine/secs/secs_data_structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "engine/secs/data_id_counter.h"
#include "engine/secs/data_item_settings.h"

namespace corvane::secs {
namespace {

// The process-wide settings and counter start clean for every test.
class DataItemTest : public ::testing::Test {
 protected:
  // Resetting before the test guards against state left by tests outside this fixture; resetting
  // after it keeps a changed setting from reaching them.
  void SetUp() override { resetAll(); }
  void TearDown() override { resetAll(); }
  static void resetAll() {
    DataItemSettings::instance().reset();
    DataIdCounter::instance().reset();
  }
};

// Adjacent literals are joined without a separator, so a line needs its trailing space, or two
// names would fuse into one and the count of 169 would fail.
constexpr const char* kAllNames =
    "ABS ACKA ACKC1 ACKC10 ACKC5 ACKC6 ACKC7 AGENT ALCD ALED ALID ALTX AREYOUTHERE ATTRDATA "
    "ATTRID CARRIERID CEED CEID CEPACK CEPVAL CMDA COMMACK CPACK CPNAME CPVAL CSAACK CTLJOBCMD "
    "CTLJOBID DATAID DATALENGTH DRACK DSID DSPER DVNAME DVVAL EAC ECDEF ECID ECMAX ECMIN ECNAME "
    "ECV EDID ERACK ERRCODE ERRTEXT FCNID GRANT GRANT6 HCACK HINTEG LENGTH LIMITACK LIMITID "
    "LIMITMAX LIMITMIN LINKID LOC LOWERDB LRACK LVACK MDLN MEXP MF MHEAD MID MMODE OBJID OBJSPEC "
    "OBJTOKEN OBJTYPE OFLACK ONLACK OPID PFCD PODEVENT PPBODY PPGNT PPID PRCMDNAME PREVENTID "
    "PRJOBID PRJOBMILESTONE PRJOBSPACE PRMTRLORDER PRPAUSEEVENT PRPROCESSSTART PRRECIPEMETHOD "
    "PRSTATE RAC RCMD RCPATTRDATA RCPATTRID RCPBODY RCPCLASS RCPCMD RCPDEL RCPDESCLTH RCPDESCNM "
    "RCPDESCTIME RCPID RCPNAME RCPNEWID RCPOWCODE RCPPARNM RCPPARRULE RCPPARVAL RCPRENAME "
    "RCPSECCODE RCPSECNM RCPSPEC RCPSTAT RCPUPDT RCPVERS REPGSZ RESETENA RESPEC RIC RMACK "
    "RMCHGSTAT RMCHGTYPE RMDATASIZE RMGRNT RMNEWNS RMNSCMD RMNSSPEC RMRECSPEC RMREQUESTOR "
    "RMSEGSPEC RMSPACE RPTID RSDA RSDC RSPACK SARM SFCD SHEAD SLOTID SMPLN SOFTREV SPAACK SPD "
    "SPID SPR STIME STRACK STRID SV SVID SVNAME TAGSER TAGSN TARGETSPEC TEXT TIAACK TIACK TID "
    "TIME TIMEFORMAT TIMESTAMP TOTSMP TRID TSIP TSOP UNITS UPPERDB V VID VLAACK";

TEST_F(DataItemTest, TableHoldsExactlyTheDataItemsInOrder) {
  std::vector<std::string> expected;
  std::istringstream words(kAllNames);
  for (std::string word; words >> word;) expected.push_back(word);
  ASSERT_EQ(expected.size(), 169u);
  std::vector<std::string> names;
  for (const DataItemType& type : data_item_table::all()) names.emplace_back(type.name);
  EXPECT_EQ(names, expected);
  for (const std::string& name : expected) EXPECT_NE(data_item_table::find(name), nullptr) << name;
  EXPECT_EQ(data_item_table::find("NOPE"), nullptr);
}

TEST_F(DataItemTest, EveryMakerMakesAnAcceptedFormat) {
  for (const DataItemType& type : data_item_table::all()) {
    for (std::size_t kind = 0; kind < kValueKindCount; ++kind) {
      // makers is indexed by value kind and holds a format code, or kNotOffered where the item
      // cannot be made from that kind. A code outside accepts would make an item in a format that
      // the item itself does not accept.
      const int format = type.makers[kind];
      if (format != kNotOffered) {
        EXPECT_TRUE(type.accepts.contains(format)) << type.name;
      }
    }
  }
  // The DATAID format setting only chooses among accepted formats.
  EXPECT_TRUE(data_item_table::find("DATAID")->accepts.contains(50));
}

TEST_F(DataItemTest, ValuesBecomeTheTableFormats) {
  struct Case {
    SecsDataStructurePtr item;
    FormatCode code;
  };
  // The item's table entry decides the result, not the C++ type alone: an int32 becomes U4 for
  // ALID, I4 for CEID, Binary for ACKC6 and U1 for CEPACK. Signedness may change too, as with the
  // uint64 that becomes I8 for CEID.
  const Case cases[]{
      {SecsDataStructure::make("ALID", std::int32_t{5}), FormatCode::U4},
      {SecsDataStructure::make("ALID", std::int64_t{5}), FormatCode::U8},
      {SecsDataStructure::make("ALID", std::int8_t{5}), FormatCode::U1},
      {SecsDataStructure::make("ALID", std::int16_t{5}), FormatCode::U2},
      {SecsDataStructure::make("CEID", std::int32_t{5}), FormatCode::I4},
      {SecsDataStructure::make("CEID", std::uint64_t{5}), FormatCode::I8},
      {SecsDataStructure::make("CEID", "E1"), FormatCode::Ascii},
      {SecsDataStructure::make("DATAID", std::int16_t{5}), FormatCode::U2},
      {SecsDataStructure::make("DATAID", std::int32_t{5}), FormatCode::U4},
      {SecsDataStructure::make("ACKC6", std::int32_t{0}), FormatCode::Binary},
      {SecsDataStructure::make("ACKC6", std::uint8_t{0}), FormatCode::Binary},
      {SecsDataStructure::make("CEED", true), FormatCode::Boolean},
      {SecsDataStructure::make("V", 1.5f), FormatCode::F4},
      {SecsDataStructure::make("V", 1.5), FormatCode::F8},
      {SecsDataStructure::make("SV", std::vector<std::uint8_t>{1, 2}), FormatCode::Binary},
      {SecsDataStructure::make("RCMD", std::int8_t{3}), FormatCode::I1},
      {SecsDataStructure::make("CMDA", std::int8_t{3}), FormatCode::I1},
      {SecsDataStructure::make("CEPACK", std::int32_t{1}), FormatCode::U1},
      {SecsDataStructure::make("TEXT", std::int8_t{1}), FormatCode::Binary},
      {SecsDataStructure::make("TEXT", std::int16_t{1}), FormatCode::I2},
      {SecsDataStructure::make("DATALENGTH", std::int32_t{100}), FormatCode::I4},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item->formatCode(), c.code) << c.item->name();
  // Plain conversion keeps the bit pattern.
  EXPECT_EQ(SecsDataStructure::make("ALID", std::int32_t{-1})->getLongValue(), 4294967295);
}

TEST_F(DataItemTest, DataIdFormatSettingChoosesTheFormatOf32BitValues) {
  // Format 52 is U2, so the int32 7 is stored in two bytes instead of the four it gets by default.
  DataItemSettings::instance().setDataIdFormat(52);
  EXPECT_EQ(SecsDataStructure::make("DATAID", std::int32_t{7})->formatCode(), FormatCode::U2);
  DataItemSettings::instance().setDataIdFormat(20);  // not a DATAID format: back to U4
  EXPECT_EQ(SecsDataStructure::make("DATAID", std::int32_t{7})->formatCode(), FormatCode::U4);
}

TEST_F(DataItemTest, WrongFormatsAreRefusedWithTheAcceptedFormats) {
  struct Case {
    const char* name;
    SecsFormatPtr item;
    const char* text;
  };
  // In the expected texts 3x and 5x stand for whole families of integer formats. The last two rows
  // have their own wording, which names the one format that is barred instead of those that are
  // accepted.
  const Case cases[]{
      {"CEID", std::make_shared<SecsFormat10>(std::uint8_t{1}),
       "CEID DataStructure only understands Secs Format 20, 3x, 5x"},
      {"CEID", std::make_shared<SecsFormat40>(1.0),
       "CEID DataStructure only understands Secs Format 20, 3x, 5x"},
      {"ACKC6", std::make_shared<SecsFormat51>(std::uint8_t{0}),
       "ACKC6 DataStructure only understands Secs Format 10"},
      {"CEPACK", std::make_shared<SecsFormat52>(std::uint16_t{0}),
       "CEPACK DataStructure only understands Secs Format 00, 51"},
      {"RCMD", std::make_shared<SecsFormat32>(std::int16_t{0}),
       "RCMD DataStructure only understands Secs Format 20, 31, 51"},
      {"CPVAL", std::make_shared<SecsFormat00>(),
       "CPVAL DataStructure cannot be a list (SecsFormat00)"},
      {"ECMAX", std::make_shared<SecsFormat00>(),
       "ECMAX DataStructure cannot be a list (SecsFormat00)"},
  };
  for (const Case& c : cases) {
    try {
      SecsDataStructure::fromItem(c.name, c.item);
      // Without this line a wrongly accepted format would throw nothing and the row would pass
      // unnoticed.
      ADD_FAILURE() << c.name << " accepted " << c.item->toString(0);
    } catch (const SecsException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_THROW(SecsDataStructure::make("CEID", 1.5), SecsException);
  EXPECT_THROW(SecsDataStructure::make("NOSUCHITEM", "x"), SecsException);
  EXPECT_THROW(SecsDataStructure::make("CEID"), SecsException);
  // Any kind at all, lists included, for value items.
  EXPECT_NO_THROW(SecsDataStructure::fromItem("V", std::make_shared<SecsFormat00>()));
}

TEST_F(DataItemTest, CodeTexts) {
  struct Case {
    const char* name;
    int code;
    const char* text;
  };
  // The odd spacing and the <P> are part of the texts and are compared exactly. ALCD splits its
  // byte: the top bit 0x80 says set or cleared and the rest is the category. So 0x81 is set with
  // category 1, while 0x8A is set with a category that has no text of its own and prints the whole
  // byte, 138.
  const Case cases[]{
      {"COMMACK", 0, "Accepted"},
      {"COMMACK", 1, "Denied, Try Again"},
      {"COMMACK", 2, "Invalid (reserved) value2"},
      {"ACKC5", 5, "Invalid (reserved) value5"},
      {"ACKC6", 0, "accepted"},
      {"EAC", 9, "Equipment specific error. 9"},
      {"DRACK", 4, "Denied. At least one VID does not exist"},
      {"DRACK", 7, "Other (reserved) error 7"},
      {"ERACK", 3, "Reserved 3"},
      {"HCACK", 4, " Acknowledge, command will be performed with completion signaled later by an event<P>"},
      {"GRANT6", 9, "Other errors  or reserved 9"},
      {"ALCD", 0x81, "Alarm set: Personal safety"},
      {"ALCD", 0x08, "Alarm cleared: Data integrity"},
      {"ALCD", 0x8A, "Alarm set: other categories or reserved value138"},
      {"ERRCODE", 0, "No error"},
      {"ERRCODE", 47, "Invalid parameter"},
      {"ERRCODE", 48, "reserved or invalid value48"},
  };
  for (const Case& c : cases) {
    // Items differ in the integer kinds they can be made from, so the row uses int32 where the
    // table offers it and falls back to uint8.
    const bool fromInt = data_item_table::find(c.name)->makerFor(ValueKind::Int32) != kNotOffered;
    const auto item = fromInt ? SecsDataStructure::make(c.name, std::int32_t{c.code})
                              : SecsDataStructure::make(c.name, static_cast<std::uint8_t>(c.code));
    EXPECT_EQ(item->toString(), c.text) << c.name << " " << c.code;
  }
  // A binary item without bytes has no code to look up, which must give a text and not an error.
  auto empty = SecsDataStructure::fromItem("COMMACK", std::make_shared<SecsFormat10>());
  EXPECT_EQ(empty->toString(), "Not Initialized");
  // booleanValue() is true for a non-zero code, so for COMMACK true means refused.
  EXPECT_FALSE(SecsDataStructure::make("COMMACK", std::int32_t{0})->booleanValue());
  EXPECT_TRUE(SecsDataStructure::make("COMMACK", std::int32_t{1})->booleanValue());
  // Inside a message the item keeps its item text form.
  EXPECT_EQ(SecsDataStructure::make("COMMACK", std::int32_t{0})->toString(0),
            SecsFormat10(std::uint8_t{0}).toString(0));
}

TEST_F(DataItemTest, ModelTextsAreSixCharactersOrUpToTwenty) {
  EXPECT_EQ(SecsDataStructure::make("MDLN", "ABC")->getStringValue(), "ABC   ");
  EXPECT_EQ(SecsDataStructure::make("SOFTREV", "1.0.0.123")->getStringValue(), "1.0.0.");
  EXPECT_EQ(SecsDataStructure::make("MDLN")->getStringValue(), "NotSet");
  // Received texts of the right length are kept, others fitted on a copy.
  auto received = std::make_shared<SecsFormat20>("AB");
  EXPECT_EQ(SecsDataStructure::fromItem("MDLN", received)->getStringValue(), "AB    ");
  EXPECT_EQ(received->getStringValue(), "AB");
  auto six = std::make_shared<SecsFormat20>("ABCDEF");
  // Comparing pointers proves that a fitting text is kept as the same object and not copied.
  EXPECT_EQ(SecsDataStructure::fromItem("MDLN", six)->theData(), six);

  // Despite its name the setting covers MDLN too. It swaps the fixed six characters for a maximum
  // of twenty, so nine characters stay nine without padding and twenty-five are cut to twenty.
  DataItemSettings::instance().setSoftrev20Char(true);
  EXPECT_EQ(SecsDataStructure::make("SOFTREV", "1.0.0.123")->getStringValue(), "1.0.0.123");
  EXPECT_EQ(SecsDataStructure::make("MDLN", std::string(25, 'x'))->getLength(), 20u);
}

TEST_F(DataItemTest, AlarmTextIsCutToItsMaximum) {
  const std::string longText(150, 'a');
  EXPECT_EQ(SecsDataStructure::make("ALTX", longText)->getLength(), 120u);
  // Even a value such as "anything" takes effect: naming the property lowers the maximum from 120
  // to 40.
  EXPECT_TRUE(DataItemSettings::instance().applyProperty("ALTX.40Char", "anything"));
  EXPECT_EQ(SecsDataStructure::make("ALTX", longText)->getLength(), 40u);
  EXPECT_EQ(SecsDataStructure::make("ALTX", "short")->getStringValue(), "short");
}

TEST_F(DataItemTest, ReceivedDsperIsCutToEightCharacters) {
  auto received = std::make_shared<SecsFormat20>("000000100");
  // The received text is cut from the right, so nine characters keep the first eight. The same
  // text passed to make() stays whole.
  EXPECT_EQ(SecsDataStructure::fromItem("DSPER", received)->getStringValue(), "00000010");
  EXPECT_EQ(SecsDataStructure::make("DSPER", "000000100")->getStringValue(), "000000100");
}

TEST_F(DataItemTest, TimeTextsAndTheirDates) {
  using Clock = std::chrono::system_clock;
  const auto now = Clock::now();
  auto time = SecsDataStructure::make("TIME", now);
  // Sixteen characters hold the date down to hundredths of a second, so the round trip may lose
  // just under 10 ms.
  ASSERT_EQ(time->getLength(), 16u);
  const auto back = time->timeValue();
  ASSERT_TRUE(back.has_value());
  // Centiseconds survive; anything finer is cut.
  EXPECT_LE(std::chrono::abs(*back - now), std::chrono::milliseconds(10));

  DataItemSettings::instance().setTwelveCharacterTime(true);
  auto shortTime = SecsDataStructure::make("STIME");
  ASSERT_EQ(shortTime->getLength(), 12u);
  const auto shortBack = shortTime->timeValue();
  ASSERT_TRUE(shortBack.has_value());
  // The twelve-character form ends at whole seconds, so up to one second is lost by cutting; the
  // rest of the two-second tolerance covers the time that passes before this second clock reading.
  EXPECT_LE(std::chrono::abs(*shortBack - Clock::now()), std::chrono::seconds(2));

  EXPECT_FALSE(SecsDataStructure::fromItem("TIME", std::make_shared<SecsFormat20>("garbage"))
                   ->timeValue()
                   .has_value());
  EXPECT_THROW(SecsDataStructure::make("CEID", now), SecsException);
}

TEST_F(DataItemTest, DataIdNumbering) {
  EXPECT_EQ(SecsDataStructure::make("DATAID")->getLongValue(), 1);
  EXPECT_EQ(SecsDataStructure::make("DATAID")->getLongValue(), 2);
  EXPECT_EQ(SecsDataStructure::make("DATAID")->formatCode(), FormatCode::U4);

  // 2147483647 is the largest signed 32-bit value; the next number restarts at 1, not at 0 or a
  // negative number.
  DataIdCounter::instance().continueAfter(2147483647);
  EXPECT_EQ(DataIdCounter::instance().next(), 1);

  // A valid constant fixes every new DATAID; invalid settings are ignored.
  for (const char* invalid : {"-4", "abc", "", "12x", "99999999999"}) {
    // applyProperty() returns true even when the value is rejected, so its result cannot show
    // whether a constant was set.
    EXPECT_TRUE(DataItemSettings::instance().applyProperty("secs.dataidvalue", invalid));
    EXPECT_FALSE(DataIdCounter::instance().constant().has_value()) << invalid;
  }
  DataItemSettings::instance().applyProperty("secs.dataidvalue", "77");
  EXPECT_EQ(SecsDataStructure::make("DATAID")->getLongValue(), 77);
  EXPECT_EQ(SecsDataStructure::make("DATAID")->getLongValue(), 77);
}

TEST_F(DataItemTest, DelegatesToItsItemAndComparesByTextForm) {
  auto ceid = SecsDataStructure::make("CEID", std::int32_t{300});
  EXPECT_EQ(ceid->getFormattedBytes(), SecsFormat34(300).getFormattedBytes());
  EXPECT_EQ(ceid->getIntValue(), 300);
  EXPECT_TRUE(ceid->isDataItem());
  ceid->setNumberOfLengthBytes(3);
  // The first byte holds the format code in its upper six bits and the count of length bytes in
  // the lower two: I4 is octal 34, which shifted gives 0x70, and 3 length bytes make it 0x73.
  EXPECT_EQ(ceid->getFormattedBytes()[0], 0x73);
  EXPECT_THROW(ceid->setNumberOfLengthBytes(-1), std::invalid_argument);

  EXPECT_TRUE(SecsDataStructure::make("CEID", std::int32_t{5})
                  ->equals(*SecsDataStructure::make("CEID", std::int32_t{5})));
  EXPECT_FALSE(SecsDataStructure::make("CEID", std::int32_t{5})
                   ->equals(*SecsDataStructure::make("RPTID", std::int32_t{5})));
  EXPECT_FALSE(SecsDataStructure::make("CEID", std::int32_t{5})
                   ->equals(*SecsDataStructure::make("CEID", std::int64_t{5})));
  // Wrapping a data item wraps its item.
  auto rewrapped = SecsDataStructure::fromItem("RPTID", ceid);
  // theData() must give the plain format and not the CEID item, so wrappers do not nest.
  EXPECT_FALSE(rewrapped->theData()->isDataItem());
}

}  // namespace
}  // namespace corvane::secs
