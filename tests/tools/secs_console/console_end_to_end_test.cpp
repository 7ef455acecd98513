/*
 * Runs the console program as real processes that talk HSMS over the loopback address, and judges
 * them by their output, log and exit code. Usually a passive console plays the equipment and an
 * active one the host; the last tests put a hand-driven socket or a closed port in the equipment's
 * place. The passive side starts first on port 0, because the host needs the port it reports. In
 * these tests a script ends with 0 when its expectations were met, 1 when it was cut short or one
 * was not, and 2 when it was malformed or no connection could be made.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/tools/secs_console/console_process.h"

namespace corvane::console::test {
namespace {

namespace raw = secs::hsms::test;

// The item after a header may sit deeper in the primary's body: the host's S1F3 carries <L [1] <U4
// 1001>>, and the entry for <U4 1001> answers it. Other remote commands than START have no entry
// on purpose, as one of the scripts below depends on that.
constexpr const char* kReplyTable =
    R"(// A small equipment: communications, one status variable, one remote command.
--on S1F13
S1F14
<L [2]
  <B 0x00>
  <L [2] <A "SIMTOOL"> <A "1.0">>
>
.
--on S1F3 <U4 1001>
S1F4 <L [1] <U4 42>> .
--on S2F41 <A "START">
S2F42 <L [2] <B 0x00> <L [0]>> .
)";

// Files in a directory of their own, removed at the end.
class ConsoleFiles {
 public:
  // The name depends on the process id alone, so a test should hold one such object at a time: a
  // second would share the directory, and the first to go would remove it for both.
  ConsoleFiles()
      : directory_(std::filesystem::temp_directory_path() /
                   ("corvane-secs-test-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(directory_);
  }
  ~ConsoleFiles() { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& text) {
    const auto path = directory_ / name;
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the path is handed to another process.
    std::ofstream(path) << text;
    return path.string();
  }

 private:
  std::filesystem::path directory_;
};

// An equipment console answering from the reply table; it must end cleanly when its input does.
class ConsoleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reply table is written while the arguments are built, before the process that reads it
    // starts.
    equipment_.emplace(
        std::vector<std::string>{"--passive", "0", "--reply", files.write("replies.sml", kReplyTable)});
    port_ = std::to_string(equipment_->listeningPort());
  }

  void TearDown() override {
    // The end of its input is what makes the equipment leave. A test may already have closed it
    // and waited, so both calls must bear being repeated.
    equipment_->closeInput();
    EXPECT_EQ(equipment_->waitExit(), 0) << equipment_->output();
  }

  std::vector<std::string> host(std::vector<std::string> more) const {
    std::vector<std::string> arguments{"--active", "127.0.0.1:" + port_, "--t3", "5"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  // Declared before the process, so the directory is removed after the equipment object has been
  // destroyed.
  ConsoleFiles files;
  std::optional<ConsoleProcess> equipment_;
  std::string port_;
};

struct ScriptRow {
  const char* name;
  const char* script;
  int exitCode;
  std::vector<const char*> shown;  // lines of the host's output, in this order
};

// Each row gets a fixture, and so an equipment process, of its own.
class ScriptedHost : public ConsoleEndToEnd, public ::testing::WithParamInterface<ScriptRow> {};

TEST_P(ScriptedHost, ExitsZeroOnlyWhenEveryTransactionEndedWithAFittingReply) {
  const auto& row = GetParam();
  ConsoleProcess console(host({"--script", files.write("script.sml", row.script)}));
  EXPECT_EQ(console.waitExit(), row.exitCode) << console.output();
  // Each fragment is looked for from the place of the one before, which checks the order and lets
  // other output stand between them. The search resumes at the start of the last match, not after
  // it, so neighbouring fragments may overlap.
  std::size_t at = 0;
  for (const char* line : row.shown) {
    const auto found = console.output().find(line, at);
    ASSERT_NE(found, std::string::npos) << "no \"" << line << "\" after offset " << at << " in\n"
                                        << console.output();
    at = found;
  }
}

// An unmet expectation does not stop a script: with 42 in the reply and 43 expected, the second
// message is still sent and answered, and only the exit code turns to 1. An S9F5 does stop it,
// hence 0 of 2 messages done. A refusal the script expects, such as the 0x01 for STOP, counts as
// met and leaves the exit code at 0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedHost,
    ::testing::Values(
        ScriptRow{"CommunicationsStatusAndCommand",
                  "S1F13 W <L [0]> .\n--expect S1F14 <B 0x00>\n"
                  "S1F3 W\n<L [1]\n  <U4 1001>\n>\n.\n--expect S1F4 <L [1] <U4 42>>\n"
                  "S2F41 W <L [2] <A \"START\"> <L [0]>> .\n--expect S2F42 <B 0x00>\n",
                  0,
                  {"connection: selected", "sent [", "] S1F13 W\n<L [0]>\n.", "received [",
                   "] S1F14\n<L [2]\n  <B 0x00>\n  <L [2]\n    <A \"SIMTOOL\">", "reply S1F14 after ",
                   "expect S1F14 <B 0x00>: met", "reply S1F4 after ", "expect S1F4 <L [1] <U4 42>>: met",
                   "reply S2F42 after ", "expect S2F42 <B 0x00>: met",
                   "script: 3 of 3 messages done (3 answered), 0 expectations not met"}},
        ScriptRow{"ExpectationNotMet",
                  "S1F3 W <L [1] <U4 1001>> .\n--expect <U4 43>\nS1F13 W <L> .\n",
                  1,
                  {"reply S1F4", "expect <U4 43>: NOT MET (script line 2)", "reply S1F14",
                   "2 of 2 messages done (2 answered), 1 expectations not met"}},
        // Without an entry the transport answers: S9F5 for S1F1, HCACK 1 for an unknown command.
        ScriptRow{"PrimaryWithoutEntry",
                  "S1F1 W .\nS1F13 W <L> .\n",
                  1,
                  {"received [", "] S9F5", "error report S9F5 (Unrecognized Function Type)",
                   "script: 0 of 2 messages done"}},
        ScriptRow{"CommandWithoutEntry",
                  "S2F41 W <L [2] <A \"STOP\"> <L [0]>> .\n--expect S2F42 <B 0x01>\n",
                  0,
                  {"reply S2F42", "expect S2F42 <B 0x01>: met"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleEndToEnd, MalformedScriptIsRefusedBeforeAnythingIsSent) {
  // The first message is good; the second declares one element and holds two. As the whole script
  // is read before connecting, the equipment must not even see a connection.
  const auto script = files.write("bad.sml", "S1F13 W <L> .\nS1F3 W <L [1] <U4 1> <U4 2>> .\n");
  ConsoleProcess console(host({"--script", script}));
  EXPECT_EQ(console.waitExit(), 2);
  // The equipment is ended first so that its output is complete when the absence of a line is
  // checked.
  equipment_->closeInput();
  EXPECT_EQ(equipment_->waitExit(), 0);
  EXPECT_EQ(equipment_->output().find("connection accepted"), std::string::npos) << equipment_->output();
}

TEST_F(ConsoleEndToEnd, MalformedInputIsNamedAndTheConsoleCarriesOn) {
  const auto log = files.write("console.log", "");
  ConsoleProcess console(host({"--log", log}));
  ASSERT_TRUE(console.waitForOutput("connection: selected")) << console.output();
  // The column counts from 1 and includes the indent: in "  <U4 1001 x>" the bracket is at 3, the
  // number at 7 to 10 and the x at 12.
  console.write("S1F3 W\n<L [1]\n  <U4 1001 x>\n>\n.\n");
  EXPECT_TRUE(
      console.waitForOutput("malformed SML, nothing sent: line 3, column 12: expected a number for U4"))
      << console.output();
  console.write("S1F13 W <L\n");  // unfinished: the console waits for the rest
  console.write(">\n.\n");
  EXPECT_TRUE(console.waitForOutput("reply S1F14 after ")) << console.output();
  console.closeInput();
  EXPECT_EQ(console.waitExit(), 0);
  // Read after the console has exited, when both the log and the captured output are complete.
  std::ostringstream logged;
  logged << std::ifstream(log).rdbuf();
  EXPECT_EQ(logged.str(), console.output()) << "the log holds the same lines";
  // The equipment saw the one good message, nothing of the malformed one.
  EXPECT_TRUE(equipment_->waitForOutput("] S1F14\n"));
  // Messages on one connection arrive in order, so once the S1F14 has been sent, an earlier S1F3
  // would already show in the output.
  EXPECT_EQ(equipment_->output().find("S1F3"), std::string::npos) << equipment_->output();
}

// Pasted from a log, a malformed message often has no full stop: the next message's header
// ends it, and that message is sent.
TEST_F(ConsoleEndToEnd, AMalformedMessageWithoutFullStopLeavesTheNextMessageToBeRead) {
  ConsoleProcess console(host({}));
  ASSERT_TRUE(console.waitForOutput("connection: selected")) << console.output();
  console.write("S1F3 W\n<L [1]\n  <A \"two\n  lines\">\n>\nS1F13 W\n<L>\n.\n");
  EXPECT_TRUE(console.waitForOutput("malformed SML, nothing sent: line 3")) << console.output();
  EXPECT_TRUE(console.waitForOutput("reply S1F14 after ")) << console.output();
  console.closeInput();
  EXPECT_EQ(console.waitExit(), 0);
  EXPECT_EQ(equipment_->output().find("S1F3"), std::string::npos) << equipment_->output();
}

// A scripted equipment: it answers the host's start-up from its table, reports once the host
// has enabled its events, and stays up until it is stopped by its pid.
constexpr const char* kEquipmentScript = R"(--after S2F37 <BOOLEAN TRUE>
--pause 50ms
S6F11 W <L [3] <U4 1> <U4 7501> <L [1] <L [2] <U4 4001> <L [1] <F4 21.5>>>>> .
--expect S6F12 <B 0x00>
S5F1 W <L [3] <B 0x82> <U4 9001> <A "Chamber temperature above limit">> .
--expect S5F2 <B 0x00>
)";

// Entries without an item answer any body of that stream and function.
constexpr const char* kHostReplies = R"(--on S6F11
S6F12 <B 0x00> .
--on S5F1
S5F2 <B 0x00> .
)";

// The first S2F37 disables all events, the second enables 7501. Both are answered alike, but only
// the second holds the TRUE that the equipment's script waits for.
constexpr const char* kHostStartUp = R"(S1F13 W <L [0]> .
S2F37 W <L [2] <BOOLEAN FALSE> <L [0]>> .
S2F37 W <L [2] <BOOLEAN TRUE> <L [1] <U4 7501>>> .
)";

constexpr const char* kEquipmentReplies = R"(--on S1F13
S1F14 <L [2] <B 0x00> <L [2] <A "SIMTOOL"> <A "1.0">>> .
--on S2F37
S2F38 <B 0x00> .
)";

TEST(ScriptedEquipment, ReportsOnceTheHostEnabledItsEventsAndStaysUntilStopped) {
  ConsoleFiles files;
  // With --stay a console remains connected after its script is done, so each side can still
  // answer the other and is ended by a signal below.
  ConsoleProcess equipment({"--passive", "0", "--t3", "5", "--reply", files.write("replies.sml", kEquipmentReplies),
                            "--script", files.write("equipment.sml", kEquipmentScript), "--stay"});
  const auto port = std::to_string(equipment.listeningPort());
  ConsoleProcess host({"--active", "127.0.0.1:" + port, "--t3", "5", "--reply",
                       files.write("host-replies.sml", kHostReplies), "--script",
                       files.write("host.sml", kHostStartUp), "--stay"});
  // The equipment's summary comes after its last reply, so the lines searched for next are already
  // in the output.
  ASSERT_TRUE(equipment.waitForOutput("script: 2 of 2 messages done (2 answered), 0 expectations not met"))
      << equipment.output();
  // The disabling S2F37 met nothing; the S6F11 followed the answer to the enabling one.
  const auto& out = equipment.output();
  // The output holds two S2F38 replies. Searching from the first TRUE skips the one that answered
  // the disabling request.
  const auto enabling = out.find("<BOOLEAN TRUE>");
  ASSERT_NE(enabling, std::string::npos) << out;
  EXPECT_LT(out.find("] S2F38\n", enabling), out.find("] S6F11 W\n")) << out;
  EXPECT_LT(out.find("after S2F37 <BOOLEAN TRUE>: received"), out.find("] S6F11 W\n")) << out;
  EXPECT_NE(out.find("expect S5F2 <B 0x00>: met"), std::string::npos) << out;
  EXPECT_TRUE(host.waitForOutput("script: 3 of 3 messages done")) << host.output();

  // Stopped, the equipment leaves politely: the host sees a separation, and both end with 0.
  equipment.signal(SIGTERM);
  EXPECT_EQ(equipment.waitExit(), 0) << equipment.output();
  EXPECT_NE(equipment.output().find("stopping: signal received"), std::string::npos);
  // The host is still running at this point because of --stay, so it can report the separation
  // before it gets its own signal.
  EXPECT_TRUE(host.waitForOutput("connection: separated by the peer")) << host.output();
  host.signal(SIGTERM);
  EXPECT_EQ(host.waitExit(), 0) << host.output();
}

TEST(ScriptedEquipment, PrimaryThatNeverComesStopsTheScriptAtItsLimit) {
  ConsoleFiles files;
  ConsoleProcess equipment({"--passive", "0", "--after-limit", "300ms", "--script",
                            files.write("equipment.sml", "--after S1F1\nS6F11 W <L [0]> .\n")});
  // This host has no script and therefore sends no S1F1, so the equipment's wait runs into its
  // limit of 300 ms.
  ConsoleProcess host({"--active", "127.0.0.1:" + std::to_string(equipment.listeningPort())});
  EXPECT_EQ(equipment.waitExit(), 1) << equipment.output();
  EXPECT_NE(equipment.output().find("after S1F1: NOT RECEIVED within 300 ms (script line 1)"), std::string::npos)
      << equipment.output();
  EXPECT_NE(equipment.output().find("script: 0 of 1 messages done (0 answered), 0 expectations not met; "
                                    "stopped waiting for S1F1"),
            std::string::npos)
      << equipment.output();
  EXPECT_EQ(equipment.output().find("S6F11"), std::string::npos) << "nothing sent after the failed wait";
}

TEST(ScriptedEquipment, StopWhileWaitingForAHostEndsTheProgramWithoutSending) {
  ConsoleFiles files;
  ConsoleProcess equipment({"--passive", "0", "--stay", "--script", files.write("equipment.sml", "S1F1 W .\n")});
  // The port itself is not needed: asking for it holds the test until the console listens, so the
  // signal finds it waiting for a host.
  equipment.listeningPort();
  equipment.signal(SIGTERM);
  // The script was not carried out, so the exit code is 1 even though the stop was asked for.
  EXPECT_EQ(equipment.waitExit(), 1) << equipment.output();
  EXPECT_NE(equipment.output().find("stopped before a host selected; nothing sent"), std::string::npos)
      << equipment.output();
}

TEST(ConsoleAgainstASilentPeer, ScriptExitsNonZeroAfterT3AndSendsNothingMore) {
  ConsoleFiles files;
  // The raw server answers nothing by itself, so the test decides which frames get a reply: the
  // select does, the S1F13 does not.
  raw::RawServer server;
  ConsoleProcess console({"--active", "127.0.0.1:" + std::to_string(server.port()), "--t3", "0.3", "--script",
                          files.write("script.sml", "S1F13 W <L> .\nS1F1 W .\n")});
  auto peer = server.accept(kDeadline);
  ASSERT_TRUE(peer);
  const auto select = peer->expectFrame(kDeadline);
  // SType 2 is Select.rsp. It must repeat the system bytes of the request, by which the console
  // matches the two.
  peer->send(raw::control(2, raw::systemBytesOf(select)));
  const auto primary = peer->expectFrame(kDeadline);
  // The frame is indexed from its header, without the length bytes: byte 2 is the stream with the
  // W bit on top, 0x80 + 1 = 0x81, byte 3 the function and byte 5 the SType.
  EXPECT_EQ(primary[2], 0x81);  // S1 with W
  EXPECT_EQ(primary[3], 13);
  EXPECT_EQ(console.waitExit(), 1) << console.output();
  EXPECT_NE(console.output().find("time-out: no reply within T3 (300 ms)"), std::string::npos)
      << console.output();
  // Leaving, the host separates; the second message was never sent.
  const auto next = peer->expectFrame(kDeadline);
  // 9 is Separate.req. Had the S1F1 been sent after all, its frame would come first and show 0,
  // the SType of a data message.
  EXPECT_EQ(next[5], 9) << "SType of the frame after the time-out";
  EXPECT_TRUE(peer->waitClosed(kDeadline));
}

TEST(ConsoleWithoutPeer, ScriptExitsWithTwoWhenNoConnectionCanBeMade) {
  ConsoleFiles files;
  std::uint16_t unused = 0;
  {
    // The server is opened only to learn a free port number; leaving the block closes it, so the
    // console finds nobody listening there.
    raw::RawServer server;
    unused = server.port();
  }
  ConsoleProcess console({"--active", "127.0.0.1:" + std::to_string(unused), "--script",
                          files.write("script.sml", "S1F13 W <L> .\n")});
  EXPECT_EQ(console.waitExit(), 2);
  EXPECT_NE(console.output().find("nothing sent"), std::string::npos) << console.output();
}

}  // namespace
}  // namespace corvane::console::test
