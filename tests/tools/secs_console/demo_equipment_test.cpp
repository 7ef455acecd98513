// The demo's scripted equipment (tools/gemhost_demo): its files load, and its reply table
// answers every message of a GEM host's start-up with an acknowledgement of 0, so the host can
// reach OPERATIONAL against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "engine/secs/secs_format_binary.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/sml/sml_reader.h"
#include "tools/secs-console/input_files.h"
#include "tools/secs-console/sml_conversion.h"

namespace corvane::console {
namespace {

// Built from the source directory the build passes in, so the files are found whatever directory
// the test runs from.
const std::filesystem::path kDemo = std::filesystem::path(CORVANE_SOURCE_DIR) / "tools" / "gemhost_demo";

// The first byte of the acknowledgement: the body itself, or the first element of a list.
int acknowledgement(const secs::SecsFormatPtr& body) {
  auto item = body;
  // At most one list is opened. A reply body of <L [2] <B 0x00> <L [0]>> yields 0 from its first
  // element, and a bare <B 0x00> yields 0 directly.
  if (const auto* list = dynamic_cast<const secs::SecsFormat00*>(item.get())) {
    if (list->elements().empty()) return -1;
    item = list->elements().front();
  }
  const auto* binary = dynamic_cast<const secs::SecsFormat10*>(item.get());
  // The -1 covers an absent body, an item that is not binary and a binary without bytes. It cannot
  // equal the expected 0, so a reply of the wrong shape fails the test instead of passing as an
  // acknowledgement.
  return binary && !binary->data().empty() ? binary->data().front() : -1;
}

struct StartUpRow {
  const char* name;
  const char* primary;  // as the host sends it
  int replyFunction;
};

class DemoEquipment : public ::testing::TestWithParam<StartUpRow> {};

// Each row goes from SML text to a message, and its stream, function and body then look up the
// reply, as for a received primary.
TEST_P(DemoEquipment, AcknowledgesTheHostsStartUpWithZero) {
  const auto table = loadReplyTable(kDemo / "equipment_replies.sml");
  const auto primary = toSecsMsg(secs::sml::parseMessage(GetParam().primary));
  const auto* reply = table->find(primary->getStream(), primary->getFunction(), primary->getDataFormats());
  // Stops the test here when no entry fits, since the next lines dereference the reply.
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->function, GetParam().replyFunction);
  EXPECT_EQ(acknowledgement(toSecsMsg(*reply)->getDataFormats()), 0);
}

// Disabling and enabling events both send S2F37 and differ only in the body, so both bodies must
// find an S2F38. The row names become part of the test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    StartUp, DemoEquipment,
    ::testing::Values(
        StartUpRow{"EstablishCommunications", "S1F13 W <L [0]> .", 14},
        StartUpRow{"RequestOnline", "S1F17 W .", 18},
        StartUpRow{"DisableSpooling", "S2F43 W <L [0]> .", 44},
        StartUpRow{"SpoolDataRequest", "S6F23 W <U1 0> .", 24},
        StartUpRow{"EnableAlarm", "S5F3 W <L [2] <B 0x01> <U4 9001>> .", 4},
        StartUpRow{"DisableEvents", "S2F37 W <L [2] <BOOLEAN FALSE> <L [0]>> .", 38},
        StartUpRow{"DeleteReport", "S2F33 W <L [2] <U4 1> <L [1] <L [2] <U4 4001> <L [0]>>>> .", 34},
        StartUpRow{"LinkReports", "S2F35 W <L [2] <U4 3> <L [1] <L [2] <U4 7501> <L [1] <U4 4001>>>>> .", 36},
        StartUpRow{"EnableEvents", "S2F37 W <L [2] <BOOLEAN TRUE> <L [1] <U4 7501>>> .", 38},
        StartUpRow{"StartCommand", "S2F41 W <L [2] <A \"START\"> <L [1] <L [2] <A \"PPID\"> <A \"RECIPE-B\">>>> .",
                   42}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DemoEquipment, ScriptReportsOnlyOnceTheHostEnabledTheEvent) {
  const auto script = loadScript(kDemo / "equipment_script.sml");
  ASSERT_FALSE(script.steps.empty());
  // Yields null when the script opens with a send or a pause, which would let it report before the
  // host is ready.
  const auto* first = std::get_if<AwaitStep>(&script.steps.front());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->pattern.matches(2, 37, secs::sml::parseItem("<L [2] <BOOLEAN TRUE> <L [1] <U4 7501>>>")));
  // The disabling S2F37 comes earlier in a start-up with the same header, so only the BOOLEAN item
  // keeps the script waiting for the enabling one.
  EXPECT_FALSE(first->pattern.matches(2, 37, secs::sml::parseItem("<L [2] <BOOLEAN FALSE> <L [0]>>")));
}

}  // namespace
}  // namespace corvane::console
