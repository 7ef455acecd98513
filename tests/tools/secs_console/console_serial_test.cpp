// corvane-secs on a SECS-I line: an equipment console and a host console on the two ends of a
// pseudo-terminal cable; the host's script sends S1F1 and its reply must come back, and a line
// that nobody answers must end the script with its failure, not a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/secs/secs1/pty_pair.h"
#include "tests/tools/secs_console/console_process.h"

namespace corvane::console::test {
namespace {

using secs::secs1::test::PtyPair;

class SerialConsoles : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(directory_); }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& text) {
    const auto path = directory_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  const std::filesystem::path directory_ =
      std::filesystem::temp_directory_path() / ("corvane-secs-serial-" + std::to_string(::getpid()));
  PtyPair cable{115200};
};

TEST_F(SerialConsoles, AHostConsoleSendsS1F1AndAnEquipmentConsoleAnswersIt) {
  ConsoleProcess equipment({"--serial", cable.second(), "--baud", "115200", "--equipment", "--reply",
                            write("replies.sml", "--on S1F1\nS1F2 <L [2] <A \"SERIALTOOL\"> <A \"2.1\">> .\n"),
                            "--stay"});
  ASSERT_TRUE(equipment.waitForOutput("as equipment")) << equipment.output();
  ConsoleProcess host({"--serial", cable.first(), "--baud", "115200",
                       "--t2", "2", "--t3", "5", "--script",
                       write("script.sml", "S1F1 W .\n--expect S1F2 <A \"SERIALTOOL\">\n")});
  EXPECT_EQ(host.waitExit(), 0) << host.output();
  EXPECT_NE(host.output().find("expect S1F2 <A \"SERIALTOOL\">: met"), std::string::npos) << host.output();
  EXPECT_TRUE(equipment.waitForOutput("received")) << equipment.output();
  EXPECT_NE(equipment.output().find("S1F1 W"), std::string::npos) << equipment.output();
  equipment.signal(SIGTERM);
  EXPECT_EQ(equipment.waitExit(), 0) << equipment.output();
}

TEST_F(SerialConsoles, ALineNobodyAnswersFailsTheScriptAfterTheRetries) {
  ConsoleProcess host({"--serial", cable.first(), "--t2", "100ms", "--t3", "1", "--script",
                       write("script.sml", "S1F1 W .\n--expect S1F2\n")});
  EXPECT_EQ(host.waitExit(), 1) << host.output();
}

TEST_F(SerialConsoles, ADeviceThatIsNoSerialLineIsABadCommandLine) {
  ConsoleProcess host({"--serial", write("not-a-tty", "x"), "--script", write("script.sml", "S1F1 W .\n")});
  EXPECT_EQ(host.waitExit(), 2) << host.output();
  EXPECT_NE(host.output().find("the serial line cannot be opened"), std::string::npos) << host.output();
}

}  // namespace
}  // namespace corvane::console::test
