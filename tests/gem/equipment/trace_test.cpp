// Traces the host starts with S2F23: the acknowledgement codes, and the S6F1 reports of a trace
// counted (every sample once, in order, REPGSZ to a report).
#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

class TraceTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    connect();
    online();
  }
  // The list order is fixed by the message: trace id, period as text, total samples, samples per
  // report, then the SVIDs. The id list is moved in, so a caller's vector is left empty-handed.
  SecsMsgPtr trace(std::uint32_t trid, const char* dsper, std::uint32_t totsmp, std::uint32_t repgsz,
                   std::vector<SecsFormatPtr> svids) {
    return request(2, 23, l({u4(trid), a(dsper), u4(totsmp), u4(repgsz), l(std::move(svids))}));
  }
};

TEST_F(TraceTest, AcknowledgesWithItsCodes) {
  struct Row {
    const char* what;
    const char* dsper;
    std::uint32_t totsmp, repgsz;
    std::uint32_t svid;
    std::uint8_t tiaack;
  };
  // The refused rows each change one field of the accepted first row, except the group above the
  // total, which needs a total of 2 against a group of 3. All rows use trace id 1, so the final
  // row, with a total of 0, stops the trace that the first one started.
  const Row rows[] = {
      {"a trace", "000010", 100, 1, 100, 0},
      {"no time text", "10", 100, 1, 100, 3},
      {"not digits", "00aa10", 100, 1, 100, 3},
      {"sixty minutes", "006000", 100, 1, 100, 3},
      {"unknown SVID", "000010", 100, 1, 999, 5},
      {"no group", "000010", 100, 0, 100, 5},
      {"group above the total", "000010", 2, 3, 100, 5},
      {"stop", "000010", 0, 1, 100, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto reply = trace(1, row.dsper, row.totsmp, row.repgsz, {u4(row.svid)});
    ASSERT_TRUE(reply);
    EXPECT_EQ(text(reply->getDataFormats()), text(b(row.tiaack)));
  }
  // At 100 samples ten seconds apart the accepted trace could not have run out by itself, so zero
  // proves that the stop removed it and the refusals started nothing.
  EXPECT_EQ(equipment->traces().traces(), 0u);
  // Two items instead of five is a malformed body, which is answered by S9F7 and not by an
  // acknowledgement code.
  EXPECT_EQ(text(transact(2, 23, l({u4(1), a("000010")}))->response()).substr(0, 4), "S9F7");
}

TEST_F(TraceTest, SamplesArriveOnceEachInOrderGroupedByReport) {
  equipment->setValue("Temperature", u4(21));
  constexpr std::uint32_t kSamples = 25;
  // A period of one centisecond.
  const auto reply = trace(7, "00000001", kSamples, 2, {u4(100), u4(101)});
  ASSERT_TRUE(reply);
  ASSERT_EQ(text(reply->getDataFormats()), text(b(0)));
  // Rounds up: 25 samples in pairs make 13 reports, the last holding one sample.
  const auto reports = hostHandler->waitFor(6, 1, (kSamples + 1) / 2);
  ASSERT_EQ(reports.size(), (kSamples + 1) / 2);
  std::int64_t expected = 0;
  for (const auto& report : reports) {
    const auto body = std::dynamic_pointer_cast<secs::SecsFormat00>(report->getDataFormats());
    ASSERT_EQ(body->size(), 4u);
    EXPECT_EQ(text(body->elementAt(0)), text(u4(7)));
    const auto values = std::dynamic_pointer_cast<secs::SecsFormat00>(body->elementAt(3));
    // Two SVIDs are traced, so each sample adds two values to the flat list.
    const auto samples = static_cast<std::int64_t>(values->size() / 2);
    expected += samples;
    // The running total is the number of the report's last sample: 2, 4, up to 24, then 25.
    EXPECT_EQ(body->elementAt(1)->getLongValue(), expected) << "SMPLN counts the samples";
    EXPECT_EQ(body->elementAt(2)->getStringValue().size(), 16u);
    EXPECT_EQ(text(values->elementAt(0)), text(u4(21)));
  }
  EXPECT_EQ(expected, kSamples);
  EXPECT_TRUE(recorder->waitUntil([&] { return equipment->traces().traces() == 0; })) << "the trace ends by itself";
}

}  // namespace
}  // namespace corvane::gem::equipment::test
