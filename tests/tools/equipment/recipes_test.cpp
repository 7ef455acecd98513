// A host's process programs on corvane-equipment, over HSMS: stored by S7F3 as a file in the
// equipment's own directory, listed by S7F19, sent back by S7F5 and deleted by S7F17; a PPID that
// would name a file outside the directory is refused and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_msg.h"
#include "tests/tools/equipment/equipment_process.h"

namespace {

using namespace std::chrono_literals;
using namespace corvane::secs;
using corvane::equipment::test::ProgramRun;

SecsFormatPtr list(std::vector<SecsFormatPtr> items) { return std::make_shared<SecsFormat00>(std::move(items)); }
SecsFormatPtr text(std::string value) { return std::make_shared<SecsFormat20>(std::move(value)); }

// Anything but a list, a null body included, gives an empty vector, so a caller can check the size
// before it indexes.
std::vector<SecsFormatPtr> elements(const SecsFormatPtr& item) {
  const auto* items = dynamic_cast<const SecsFormat00*>(item.get());
  return items ? items->elements() : std::vector<SecsFormatPtr>{};
}

class RecipesOnTheEquipment : public testing::Test {
 protected:
  void SetUp() override {
    const auto port = equipment_.readyPort();
    ASSERT_NE(port, 0) << equipment_.output();
    front_ = std::make_shared<hsms::HsmsActiveFront>("127.0.0.1", port, 1);
    front_->setTimers({.t3 = 5s, .t5 = 1s, .t6 = 5s, .t7 = 5s, .t8 = 5s, .linkTestInterval = -1ms});
    front_->connect();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The session is fetched anew on each pass because it may not exist yet; the assignment comes
    // first, so isSelected is called on a non-null pointer only.
    while (!(session_ = front_->getSessionManager()) || !session_->isSelected()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no selected session";
      std::this_thread::sleep_for(10ms);
    }
    // Communications are established before the equipment is asked to go on line; 0 in the reply
    // to S1F17 means it accepted.
    ASSERT_TRUE(ask(1, 13, list({})));
    ASSERT_EQ(ask(1, 17)->getDataFormats()->getLongValue(), 0) << "on line";
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, and front_ is still null if no port
    // was reported.
    if (front_) front_->destroy();
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  SecsMsgPtr ask(int stream, int function, SecsFormatPtr body = nullptr) {
    auto request = SecsMsg::make(stream, function, std::move(body), session_);
    request->setReplyBit(true);
    return session_->sendMessageAndWait(request);
  }
  // Fits requests answered by a single acknowledge code, here S7F3 and S7F17, where 0 means
  // accepted.
  std::int64_t ackc7(int function, SecsFormatPtr body) { return ask(7, function, std::move(body))->getDataFormats()->getLongValue(); }

  // A folder of this process's own, made before the equipment starts: the tests of this file run
  // side by side, and each must see only its own programs.
  static std::filesystem::path freshBase() {
    auto base = std::filesystem::path(testing::TempDir()) / ("recipes-on-the-equipment-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base;
  }

  // The order of these members matters: the folder exists and the path is known before the
  // equipment is started with it, and in destruction the session and the front are released before
  // the equipment goes.
  const std::filesystem::path base_ = freshBase();
  const std::filesystem::path programs_ = base_ / "programs";
  ProgramRun equipment_{{CORVANE_EQUIPMENT, "--port", "0", "--t3", "5", "--recipes", programs_.string()}};
  std::shared_ptr<hsms::HsmsActiveFront> front_;
  std::shared_ptr<hsms::HsmsSession> session_;
};

TEST_F(RecipesOnTheEquipment, AProgramIsStoredListedSentBackAndDeleted) {
  EXPECT_EQ(ackc7(3, list({text("RECIPE-1"), std::make_shared<SecsFormat10>(std::vector<std::uint8_t>{'h', 'i'})})), 0);
  std::ifstream file(programs_ / "RECIPE-1.rcp");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "hi");

  const auto names = elements(ask(7, 19)->getDataFormats());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0]->getStringValue(), "RECIPE-1");

  // S7F5 carries the PPID as a bare text item, not in a list; the reply is a list of two, the PPID
  // and the stored body.
  const auto program = elements(ask(7, 5, text("RECIPE-1"))->getDataFormats());
  ASSERT_EQ(program.size(), 2u);
  EXPECT_EQ(program[0]->getStringValue(), "RECIPE-1");
  EXPECT_EQ(program[1]->getStringValue(), "hi");

  EXPECT_EQ(ackc7(17, list({text("RECIPE-1")})), 0);
  EXPECT_FALSE(std::filesystem::exists(programs_ / "RECIPE-1.rcp"));
  EXPECT_EQ(ackc7(17, list({text("NOPE")})), 4) << "no such program";
  EXPECT_TRUE(elements(ask(7, 5, text("RECIPE-1"))->getDataFormats()).empty());
}

TEST_F(RecipesOnTheEquipment, APpidThatLeavesTheDirectoryWritesNothing) {
  // Each name is unfit in its own way: a step up to the parent, an absolute path, a subfolder, a
  // leading dot and a device name reserved on Windows.
  for (const char* ppid : {"../escape", "/tmp/escape", "a/b", ".hidden", "NUL"}) {
    SCOPED_TRACE(ppid);
    EXPECT_NE(ackc7(3, list({text(ppid), text("x")})), 0);
  }
  // "../escape" joined to base_/programs would end at base_/escape.rcp, the file looked for here;
  // the empty S7F19 list then shows that none of the names was stored inside the directory either.
  EXPECT_FALSE(std::filesystem::exists(base_ / "escape.rcp"));
  EXPECT_TRUE(elements(ask(7, 19)->getDataFormats()).empty());
}

}  // namespace
