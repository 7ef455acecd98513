// The text log's categories at work: a production configuration that turns the "info."
// categories down removes the per-bean lines of an event report and keeps the wire log's
// category; with those lines off, the dispatch's bean scan makes none of their texts; a
// registered controller gives the framework its console logger; a model not saved reaches the
// project controller's console category.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/common/log_categories.h"
#include "engine/dataflow/framework_log.h"
#include "engine/embedding/log_configuration.h"
#include "engine/runtime/controller_registry.h"
#include "tests/support/captured_log.h"
#include "tests/runtime/gem_host_fixture.h"
#include "tests/support/file_text.h"

namespace corvane::runtime::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

log4cxx::LoggerPtr category(std::string_view name) { return log4cxx::Logger::getLogger(std::string(name)); }

using corvane::test::readFile;

// A received-only bean that counts how often its stream is read: once by the match, and once
// more for each text of it that a log line builds.
class CountingBean final : public ORVOInMessageBean {
 public:
  using ORVOInMessageBean::ORVOInMessageBean;
  int getStream() const override {
    ++streamReads;
    return ORVOInMessageBean::getStream();
  }
  mutable std::atomic<int> streamReads{0};
};

TEST(BeanScanLog, WithTheBeanCategoryAtWarnTheScanBuildsNoTextOfTheBean) {
  const auto bean = makeMessageBean<CountingBean>(
      "StatusData", describe("StatusData", 1, 4, false, BeanDirection::In, ItemField::item("SV", u4(0))));
  const auto beans = category(logcat::kMessageBeanInfo);
  const auto message = secs::SecsMsg::make(6, 11, l({}));
  const auto readsAt = [&](const log4cxx::LevelPtr& level) {
    beans->setLevel(level);
    bean->streamReads = 0;
    EXPECT_FALSE(bean->receiveMessage(message, {.publish = false, .logMatching = true}));
    return bean->streamReads.load();
  };
  const int off = readsAt(log4cxx::Level::getOff());
  EXPECT_EQ(readsAt(log4cxx::Level::getWarn()), off);
  EXPECT_GT(readsAt(log4cxx::Level::getDebug()), off) << "the fixture counts what the lines build";
  beans->setLevel(nullptr);
}

TEST(ConsoleLogger, TheFirstRegisteredControllerInstallsItsOwnUntilOneIsThere) {
  dataflow::FrameworkLog::setConsoleLogger(nullptr);
  const std::string first = uniqueToolName();
  const std::string second = uniqueToolName();
  ControllerRegistry::instance().add(first, std::make_shared<CorvaneController>());
  ASSERT_TRUE(ControllerRegistry::instance().addIfAbsent(second, std::make_shared<CorvaneController>()));

  const auto installed = std::dynamic_pointer_cast<dataflow::Log4JLogger>(dataflow::FrameworkLog::getConsoleLogger());
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->category()->getName(), first + ".Corvane");

  ControllerRegistry::instance().remove(first);
  ControllerRegistry::instance().remove(second);
  dataflow::FrameworkLog::setConsoleLogger(nullptr);
}

TEST(ConsoleCategory, AModelNotSavedIsAnErrorForTheProjectControllersOperator) {
  const test_support::CapturedLog console({std::string(logcat::kGemHostConsole)}, nullptr);
  const auto dir = fs::temp_directory_path() / ("corvane-unsaved-" + std::to_string(::getpid()));
  CorvaneGEMController().saveGemHostModel((dir / "missing" / "model.json").string());

  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level->toInt(), log4cxx::Level::ERROR_INT);
  EXPECT_THAT(lines[0].text, HasSubstr("The GEM model was not saved to \""));
  EXPECT_EQ(lines[0].category, "console.class deploy.GEMHost.EquipmentController");
}

secs::SecsFormatPtr u2(std::uint16_t v) { return std::make_shared<secs::SecsFormat52>(v); }

struct Configuration {
  const char* name;
  std::string (*text)();
  bool perBeanLines;
};

std::string carried() { return std::string(*embedding::builtinResource("log4j.properties")); }
std::string production() { return readFile(CORVANE_SOURCE_DIR "/resources/log4j-production.properties"); }

// A GEM host logging through a configuration to a log.txt of its own.
class EventReportLog : public GemHostTest, public ::testing::WithParamInterface<Configuration> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvane-production-log-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string text = GetParam().text();
    const std::string file = "File=log.txt";
    ASSERT_NE(text.find(file), std::string::npos);
    text.replace(text.find(file), file.size(), "File=" + (dir_ / "log.txt").string());
    embedding::configureLogging(embedding::withLogFileLimits(text, {}), std::cerr);
    GemHostTest::SetUp();
  }
  void TearDown() override {
    GemHostTest::TearDown();
    log4cxx::LogManager::resetConfiguration();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(EventReportLog, PerBeanLinesFollowTheInfoCategoriesAndTheWireLogStays) {
  startOperational(eventModel());
  equipment.send(6, 11, true, l({u2(7), u2(300), l({l({u4(200), l({u4(23), a("IDLE")})})})}));
  ASSERT_TRUE(equipment.take(6, 12));
  // One link's messages are handled in order: the event's lines are written once S1F2 is out.
  equipment.send(1, 1, true, nullptr);
  ASSERT_TRUE(equipment.take(1, 2));

  const std::string log = readFile(dir_ / "log.txt");
  if (GetParam().perBeanLines) {
    EXPECT_THAT(log, HasSubstr("Checking \""));
    EXPECT_THAT(log, HasSubstr("S6F11 Received on Active Port"));
  } else {
    EXPECT_THAT(log, Not(HasSubstr("Checking \"")));
    EXPECT_THAT(log, Not(HasSubstr("Received on Active Port")));
  }
  const auto wire = category(logcat::kWireLog);
  EXPECT_TRUE(wire->isWarnEnabled() && wire->isInfoEnabled() && wire->isDebugEnabled());
  EXPECT_TRUE(category(logcat::kGemController)->isInfoEnabled());
  for (const auto name : {logcat::kControllerInfo, logcat::kMessageBeanInfo}) {
    EXPECT_EQ(category(name)->isInfoEnabled(), GetParam().perBeanLines) << name;
    EXPECT_TRUE(category(name)->isWarnEnabled()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, EventReportLog,
                         ::testing::Values(Configuration{"Carried", &carried, true},
                                           Configuration{"Production", &production, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::runtime::test
