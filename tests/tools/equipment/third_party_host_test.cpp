// The third-party GEM host of ../shared/peers/secsgem-equipment (host-check.py) against
// corvane-equipment: selected and communicating, on line, the status variables (S1F11, S1F3) and
// constants (S2F29, S2F15 with its range check, S2F13) of the sample tool, and event reports
// after it defined, linked and enabled its own report. Skipped, with the reason, where that
// folder or the packages it needs are absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/tools/equipment/equipment_process.h"

namespace {

using namespace std::chrono_literals;
using corvane::equipment::test::ProgramRun;

const std::filesystem::path kPeer = std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "peers" / "secsgem-equipment";

TEST(ThirdPartyHost, ChecksTheSampleToolAndCountsItsEventReports) {
  const auto check = kPeer / "host-check.py";
  if (!std::filesystem::exists(check)) {
    GTEST_SKIP() << kPeer.string() << " is absent, so there is no third-party host to run against";
  }
  if (std::system("/usr/bin/python3 -c 'import dateutil, serial' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the third-party host needs python3-dateutil and python3-serial (its run-equipment installs them)";
  }
  ProgramRun equipment({CORVANE_EQUIPMENT, "--port", "0", "--event", "7501", "--every", "20", "--count", "5",
                        "--recipes", testing::TempDir() + "/third-party-recipes"});
  const auto port = equipment.readyPort();
  ASSERT_NE(port, 0) << equipment.output();
  ProgramRun host({"/usr/bin/python3", check.string(), "--port", std::to_string(port), "--device-id", "1", "--quick",
                   "--expect-events", "5", "--timeout", "60"});
  const auto exit = host.waitExit(90s);
  EXPECT_EQ(exit, 0) << "the host said:\n" << host.output() << "\nthe equipment said:\n" << equipment.output();
  EXPECT_TRUE(host.waitForLine("host-check PASS", 1s)) << host.output();
  EXPECT_EQ(equipment.stop(), 0) << equipment.output();
}

}  // namespace
