/*
 * Checks the two steps between a remote command's message body and its acknowledge code, without a
 * connection or an equipment process. remoteCommandOf takes the command name out of the body, or
 * gives no value if the shape is wrong; RemoteCommandHandler then looks the name up in its table
 * of codes.
 */
#include "tools/equipment/remote_commands.h"

#include <gtest/gtest.h>

#include "engine/secs/secs_format.h"

namespace corvane::equipment {
namespace {

using namespace secs;

SecsFormatPtr list(std::vector<SecsFormatPtr> items) { return std::make_shared<SecsFormat00>(std::move(items)); }
SecsFormatPtr text(std::string value) { return std::make_shared<SecsFormat20>(std::move(value)); }

TEST(RemoteCommands, TheCommandIsReadFromABodyOfTheRightShapeOnly) {
  struct Case {
    const char* what;
    SecsFormatPtr body;
    std::optional<std::string> command;
  };
  // The right shape is a list of two: the command as text, then a list, possibly empty, of name
  // and value pairs. Each refused body departs from that in one place.
  const std::vector<Case> cases{
      {"no parameters", list({text("START"), list({})}), "START"},
      {"a parameter", list({text("START"), list({list({text("PPID"), text("RECIPE-B")})})}), "START"},
      {"no body", nullptr, std::nullopt},
      {"no list", text("START"), std::nullopt},
      {"one part", list({text("START")}), std::nullopt},
      {"parameters not a list", list({text("START"), text("PPID")}), std::nullopt},
      {"a parameter without its value", list({text("START"), list({list({text("PPID")})})}), std::nullopt},
      {"a list for the command", list({list({}), list({})}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(remoteCommandOf(c.body), c.command);
  }
}

TEST(RemoteCommands, AnUnknownCommandAnswersNoSuchCommand) {
  EquipmentLog log;
  const RemoteCommandHandler handler({{"START", 0}, {"STOP", 2}}, log);
  // A known command answers with the code from its table entry, which need not be 0.
  EXPECT_EQ(handler.hcackFor("START"), 0);
  EXPECT_EQ(handler.hcackFor("STOP"), 2);
  EXPECT_EQ(handler.hcackFor("start"), kNoSuchCommand) << "commands are matched exactly";
  EXPECT_EQ(handler.hcackFor("FLY"), kNoSuchCommand);
}

}  // namespace
}  // namespace corvane::equipment
