// The GEMHost project on a SECS-I line, as an application meets it through corvane.h: the
// application names the serial device of port 5 ("serial5"), moves the equipment link to that
// port, and the host runs its whole start-up over the line against corvane-secs playing the
// equipment on the other end of a pseudo-terminal cable. Once operational, the equipment sends
// numbered event reports; every one is acknowledged and reaches its topics once and in order.
// The engine starts once per process; CTest runs each test in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "tests/deploy/stop_the_project.h"
#include "tests/secs/secs1/pty_pair.h"
#include "tests/support/seen_topics.h"
#include "tests/support/third_party_equipment.h"
#include "tests/tools/secs_console/console_process.h"
#include "tests/support/file_text.h"

namespace {

using namespace std::chrono_literals;
using corvane::console::test::ConsoleProcess;
using corvane::secs::secs1::test::PtyPair;

constexpr int kSerialPort = 5;
constexpr auto kDeadline = 30s;

using corvane::test::onStatus;
using corvane::test::onValue;
using corvane::test::seen;

using corvane::test::readFile;

// The wafer model's event number `n` in SML, with the S6F12 the host must answer.
std::string waferEvent(unsigned n) {
  char id[16];
  std::snprintf(id, sizeof id, "W%07u", n);
  return "S6F11 W <L [3] <U4 " + std::to_string(n) + "> <U4 7501> <L [1] <L [2] <U4 4001> <L [5] <U4 " +
         std::to_string(n) + "> <A \"" + id + "\"> <F4 " + std::to_string(n) + "> <F4 " + std::to_string(n) +
         ".5> <U4 " + std::to_string(n) + ">>>>> .\n--expect S6F12 <B 0x00>\n";
}

class SerialGemHost : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() / ("corvane-serial-gemhost-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& text) {
    const auto path = directory_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  std::filesystem::path directory_;
};

TEST_F(SerialGemHost, ReachesOperationalOverTheLineAndEveryEventReachesItsTopicsInOrder) {
  constexpr unsigned kEvents = 60;
  PtyPair cable;
  // The demo equipment's answers, and grants for any large message the start-up announces.
  const auto replies = write("replies.sml",
                             readFile(std::filesystem::path(CORVANE_SOURCE_DIR) / "tools" / "gemhost_demo" /
                                      "equipment_replies.sml") +
                                 "--on S2F39\nS2F40 <B 0x00> .\n");
  // The start-up ends with the host's S1F1: from then on it is operational.
  std::string script = "--after S1F1\n";
  for (unsigned n = 1; n <= kEvents; ++n) script += waferEvent(n);
  ConsoleProcess equipment({"--serial", cable.second(), "--equipment", "--t3", "10", "--after-limit", "30s",
                            "--reply", replies, "--script", write("events.sml", script)});
  ASSERT_TRUE(equipment.waitForOutput("as equipment")) << equipment.output();

  const std::string device = "-Dserial" + std::to_string(kSerialPort) + "=" + cable.first();
  ASSERT_EQ(::setenv("CORVANE_JVM_ARGS", device.c_str(), 1), 0);
  CorvaneWrapper* w = nullptr;
  ASSERT_EQ(new_wrapper(&w), 0);
  std::uint8_t handle[16];
  subscribe(w, "gemhost/configuration/connectionstatus", onStatus, handle);
  subscribe(w, "gemhost/variables/#", onValue, handle);
  testing::internal::CaptureStdout();
  ASSERT_EQ(wrapper_start_main(w, "GEMHost"), 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(set_gem_model(w, corvane::test::kWaferModel), 0);
  ASSERT_EQ(publish_int(w, "gemhost/configuration/activeport", kSerialPort), 0);

  {
    std::unique_lock lock(seen().mutex);
    ASSERT_TRUE(seen().changed.wait_for(lock, kDeadline, [] { return seen().connectionStatus == 0; }))
        << "the host never became operational over the line:\n"
        << equipment.output();
  }
  EXPECT_EQ(equipment.waitExit(kDeadline), 0) << "every event acknowledged with S6F12 0:\n" << equipment.output();

  const std::vector<std::string> topics{"gemhost/variables/vid/waferseq", "gemhost/variables/ceid/waferprocessed"};
  std::unique_lock lock(seen().mutex);
  seen().changed.wait_for(lock, kDeadline, [&] {
    return seen().texts[topics[0]].size() >= kEvents && seen().texts[topics[1]].size() >= kEvents;
  });
  std::vector<std::string> expectedSeq;
  for (unsigned n = 1; n <= kEvents; ++n) expectedSeq.push_back(std::to_string(n));
  EXPECT_EQ(seen().texts[topics[0]], expectedSeq) << "each event's WaferSeq once, in the order sent";
  const auto& events = seen().texts[topics[1]];
  ASSERT_EQ(events.size(), kEvents);
  for (unsigned n = 1; n <= kEvents; ++n) {
    char id[16];
    std::snprintf(id, sizeof id, "W%07u", n);
    EXPECT_NE(events[n - 1].find(id), std::string::npos) << "event " << n << ": " << events[n - 1];
  }
  lock.unlock();

  // The equipment has gone, but the line stays open: the keep-alive's S1F1 finds it out.
  ASSERT_EQ(publish_float(w, "gemhost/configuration/activet2", 0.2), 0);
  ASSERT_EQ(publish_float(w, "gemhost/configuration/activet3", 1.0), 0);
  lock.lock();
  EXPECT_TRUE(seen().changed.wait_for(lock, kDeadline, [] { return seen().connectionStatus != 0; }))
      << "a serial equipment that answers nothing is not operational";
}

}  // namespace
