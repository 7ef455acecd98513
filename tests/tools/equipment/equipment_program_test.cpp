// corvane-equipment as a person or a script starts it: the help, a refused model file, a port
// that is taken, the unsafe switches' warnings, the ready line on a free port, and an equipment
// that connects to its host itself.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_format.h"
#include "tests/tools/equipment/equipment_process.h"

namespace {

using namespace std::chrono_literals;
using corvane::equipment::test::ProgramRun;

// The runs of several tests share this directory, so a test must not count on finding it empty.
std::string recipes() { return testing::TempDir() + "/program-test-recipes"; }

TEST(EquipmentProgram, HelpListsEveryOptionWithExamples) {
  ProgramRun run({CORVANE_EQUIPMENT, "--help"});
  // waitExit gives nothing at its deadline, which does not equal 0, so a program that hangs fails
  // here too. It reads the output to its end before it collects the exit code, which makes the
  // help text below complete.
  ASSERT_EQ(run.waitExit(), 0);
  const auto help = run.output();
  for (const char* option :
       {"--address", "--port", "--device-id", "--model", "--mdln", "--softrev", "--t3", "--t6", "--t7", "--t8",
        "--establish-communications", "--control-state", "--local", "--event", "--every", "--window", "--count",
        "--alarm", "--alarm-every", "--command", "--recipes", "--active", "--spool", "--spool-directory",
        "--allowUnsafeGEMControlStateChanges", "--allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel",
        "Examples:", "corvane-equipment --port 0 --model", "corvane-equipment --active 192.168.1.20:5000"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << " is missing from:\n" << help;
  }
}

TEST(EquipmentProgram, ARefusedModelFileEndsTheStartWithTheReasonAndTheItem) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // The first text is cut off in the middle of the JSON. The second parses, but report 10 names
  // variable 99, which it does not define.
  const std::vector<Case> cases{
      {R"({"vids": [)", "the model is refused"},
      {R"({"vids": [{"vidType": 2, "valueType": 54, "name": "Count", "id": 1}],
           "rptids": [{"associatedIDs": [1, 99], "variableType": "RPTID", "name": "Lot", "id": 10}]})",
       "99"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.text);
    const auto file = testing::TempDir() + "/refused-model.json";
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // program starts. The next case truncates and rewrites the same path.
    std::ofstream(file) << each.text;
    ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", "--model", file, "--recipes", recipes()});
    EXPECT_EQ(run.waitExit(), 2);
    EXPECT_NE(run.output().find(each.reason), std::string::npos) << run.output();
    // The refusal has to come before the ready line, or a script waiting for that line would take
    // the start as successful.
    EXPECT_EQ(run.output().find("ready port="), std::string::npos) << run.output();
  }
}

TEST(EquipmentProgram, AScenarioNamingWhatTheModelLacksIsRefused) {
  // Without --model the ids are looked up in the sample tool. The expected text repeats the option
  // as typed, for example "--event 9999: the model has no such".
  for (const auto& [option, id] : std::vector<std::pair<std::string, std::string>>{{"--event", "9999"}, {"--alarm", "12"}}) {
    ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", option, id, "--recipes", recipes()});
    EXPECT_EQ(run.waitExit(), 2) << run.output();
    EXPECT_NE(run.output().find(option + " " + id + ": the model has no such"), std::string::npos) << run.output();
  }
}

TEST(EquipmentProgram, APortInUseEndsWithCode1AndSaysSo) {
  // Port 0 lets the system choose a free port, and the listener holds it until the test ends,
  // after the program has tried it.
  corvane::secs::hsms::TcpListener taken(0);
  ProgramRun run({CORVANE_EQUIPMENT, "--port", std::to_string(taken.localPort()), "--recipes", recipes()});
  // Code 1 tells a failure to listen from bad input, which ends with 2.
  EXPECT_EQ(run.waitExit(), 1);
  EXPECT_NE(run.output().find("cannot listen"), std::string::npos) << run.output();
}

TEST(EquipmentProgram, TheUnsafeSwitchesWarnAndAStopSignalEndsWithCode0) {
  ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", "--recipes", recipes(), "--allowUnsafeGEMControlStateChanges",
                  "--allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel"});
  EXPECT_NE(run.readyPort(), 0) << run.output();
  // One second is enough because waitForLine searches from the first line collected, so a warning
  // printed before the ready line is found as well.
  EXPECT_TRUE(run.waitForLine("WARNING: allowUnsafeGEMControlStateChanges is set", 1s)) << run.output();
  EXPECT_TRUE(run.waitForLine("WARNING: allowUnsafeAndPossiblyDangerousViolationsOfTheGEMControlStateModel is set", 1s))
      << run.output();
  // The 0 shows that the program handled SIGTERM and returned by itself. Death by the signal would
  // come back from stop() as 128 + 15 = 143.
  EXPECT_EQ(run.stop(), 0) << run.output();
}

// Whether something accepts a TCP connection at the address and port.
bool accepts(const std::string& address, std::uint16_t port) {
  try {
    // The connection itself is not used; returning without an exception is the answer.
    corvane::secs::hsms::HsmsSocket::connect(address, port);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(EquipmentProgram, ListensOnTheLoopbackAddressUnlessGivenAnother) {
  {
    // The inner block ends this run before the second one starts.
    ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", "--recipes", recipes()});
    const auto port = run.readyPort();
    ASSERT_NE(port, 0) << run.output();
    EXPECT_TRUE(accepts("127.0.0.1", port));
    EXPECT_FALSE(accepts("127.0.0.2", port)) << "an address of every interface would take it";
  }
  // The reverse check: an address given with --address replaces the loopback default and is not
  // added to it.
  ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", "--address", "127.0.0.2", "--recipes", recipes()});
  const auto port = run.readyPort();
  ASSERT_NE(port, 0) << run.output();
  EXPECT_TRUE(accepts("127.0.0.2", port));
  EXPECT_FALSE(accepts("127.0.0.1", port));
}

TEST(EquipmentProgram, AnAddressThatIsNoneEndsWithCode1) {
  // The top-level name "invalid" is reserved and does not resolve, so the failure does not depend
  // on the network the test runs in.
  ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", "--address", "tool.invalid", "--recipes", recipes()});
  EXPECT_EQ(run.waitExit(), 1);
  EXPECT_NE(run.output().find("cannot listen on tool.invalid"), std::string::npos) << run.output();
}

TEST(EquipmentProgram, WithoutUnsafeSwitchesNothingWarns) {
  ProgramRun run({CORVANE_EQUIPMENT, "--port", "0", "--recipes", recipes()});
  EXPECT_NE(run.readyPort(), 0) << run.output();
  // stop() also collects what the program writes while it ends, so the search below covers the
  // whole run.
  EXPECT_EQ(run.stop(), 0);
  EXPECT_EQ(run.output().find("WARNING"), std::string::npos) << run.output();
}

// A listening host's end of the link: it answers the equipment's S1F13 with COMMACK 0.
struct ListeningHost : corvane::secs::MessageHandler {
  ListeningHost() {
    table.onAnyMessage([](const corvane::secs::SecsMsgPtr& message) {
      // False leaves other messages unhandled by this function; true further down marks the S1F13
      // as answered.
      if (message->getStream() != 1 || message->getFunction() != 13) return false;
      using namespace corvane::secs;
      // S1F14 is a list of two: COMMACK as one binary byte, 0 for accepted, and an empty list.
      auto reply = SecsMsg::make(1, 14, std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
                                            std::make_shared<SecsFormat10>(std::uint8_t{0}),
                                            std::make_shared<SecsFormat00>()}));
      // The primary is set first, because the next line asks the reply for its session and the
      // reply was made without one.
      reply->setPrimaryMessage(message);
      reply->getSession()->send(reply);
      return true;
    });
  }
  const corvane::secs::MessageHandlerTable& operations() const override { return table; }
  corvane::secs::MessageHandlerTable table;
};

TEST(EquipmentProgram, AnActiveEquipmentConnectsToItsHostAndGoesOnLine) {
  // The host is not up when the equipment starts: the equipment keeps trying.
  const auto port = [] {
    // The probe closes when the lambda returns, which leaves a port number with no listener behind
    // it for the equipment's first attempts.
    corvane::secs::hsms::TcpListener probe(0);
    return probe.localPort();
  }();
  // One second for --establish-communications keeps the pause between attempts short against the
  // 20 seconds waitForLine allows.
  ProgramRun run({CORVANE_EQUIPMENT, "--active", "127.0.0.1:" + std::to_string(port), "--establish-communications",
                  "1", "--recipes", recipes()});
  // An active equipment does not listen, so its ready line carries the host's port.
  ASSERT_TRUE(run.waitForLine("ready port=" + std::to_string(port))) << run.output();
  EXPECT_TRUE(run.waitForLine("to the host at 127.0.0.1:" + std::to_string(port))) << run.output();

  const auto host = corvane::secs::hsms::HsmsPassiveFront::create(port, 1);
  host->setAddress("127.0.0.1");
  // The handler has to be in place before the connection starts, since the equipment may send its
  // S1F13 as soon as the link is up.
  host->addMessageHandler(std::make_shared<ListeningHost>());
  host->initializeConnection();
  EXPECT_TRUE(run.waitForLine("-> COMMUNICATING")) << "the equipment's S1F13 was answered:\n" << run.output();
  const auto session = host->getSessionManager();
  ASSERT_TRUE(session) << run.output();
  auto online = corvane::secs::SecsMsg::make(1, 17, nullptr);
  // The reply bit asks the equipment for the S1F18 that the call below waits for.
  online->setReplyBit(true);
  const auto reply = session->sendMessageAndWait(online);
  ASSERT_TRUE(reply) << run.output();
  EXPECT_EQ(reply->getDataFormats()->getLongValue(), 0) << "ONLACK";
  // Host Offline is the default control state, and without --local the host's request leads to
  // Remote Online.
  EXPECT_TRUE(run.waitForLine("control: Host Offline -> Remote Online")) << run.output();
  // The equipment is stopped while the host is still connected, so code 0 also covers an end with
  // an open link.
  EXPECT_EQ(run.stop(), 0) << run.output();
  host->destroy();
}

}  // namespace
