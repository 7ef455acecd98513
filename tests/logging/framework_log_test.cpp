// The data-flow framework's loggers: the level numbers, the adapter onto a log4cxx category,
// the logger that writes nothing, and the five slots with what each framework call writes
// where.
#include <gtest/gtest.h>

#include <log4cxx/logger.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/framework_log.h"
#include "tests/support/captured_log.h"

namespace corvane::dataflow {
namespace {

using corvane::test_support::CapturedLog;

// The casts pin the number behind each name, so inserting or renumbering a level fails here even
// though code that uses only the names still compiles. The steps are uneven: WARN is 30, INFO 50,
// DEBUG 70 and TRACE 80.
TEST(FrameworkLogLevels, AreNumberedFromNoneToAll) {
  const struct {
    LogLevel level;
    int number;
  } cases[] = {{LogLevel::OFF, 0},    {LogLevel::FATAL, 10}, {LogLevel::ERROR, 20}, {LogLevel::WARN, 30},
               {LogLevel::INFO, 50},  {LogLevel::DEBUG, 70}, {LogLevel::TRACE, 80}, {LogLevel::ALL, 100}};
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(c.level), c.number);
}

// The test and the adapter look up the same category name, and log4cxx keeps one logger per name,
// so the capture on the test's logger sees what the adapter writes.
TEST(FrameworkLog4JLogger, WritesEachOperationAtTheLevelOfItsNameAndFatalAtError) {
  const std::string category = "corvane.test.FrameworkAdapter";
  const auto logger = log4cxx::Logger::getLogger(category);
  // Without an explicit level an inherited one could drop the debug line, and the index-by-index
  // comparison below would shift.
  logger->setLevel(log4cxx::Level::getDebug());
  const CapturedLog capture({logger}, nullptr);
  Log4JLogger adapter(category);

  adapter.debug("d");
  adapter.info("i");
  adapter.warn("w");
  adapter.error("e");
  adapter.fatal("f");
  // An absent text is written as "(null)" instead of being dropped.
  adapter.info(std::nullopt);
  // Text and failure are joined by a colon and a space, so "Saving" with "disk full" gives
  // "Saving: disk full". A failure passed alone gives just its what().
  adapter.error("Saving", std::runtime_error("disk full"));
  adapter.error(std::runtime_error("lost"));
  adapter.error(std::nullopt, std::runtime_error("why"));

  const struct {
    log4cxx::LevelPtr level;
    std::string message;
  } expected[] = {{log4cxx::Level::getDebug(), "d"},   {log4cxx::Level::getInfo(), "i"},
                  {log4cxx::Level::getWarn(), "w"},    {log4cxx::Level::getError(), "e"},
                  {log4cxx::Level::getError(), "f"},   {log4cxx::Level::getInfo(), "(null)"},
                  {log4cxx::Level::getError(), "Saving: disk full"},
                  {log4cxx::Level::getError(), "lost"},
                  {log4cxx::Level::getError(), "(null): why"}};
  const auto lines = capture.lines();
  // Stops the test on a mismatch, because the loop runs over the captured lines and a surplus one
  // would index past the expected array.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level->toInt(), expected[i].level->toInt()) << i;
    EXPECT_EQ(lines[i].text, expected[i].message) << i;
    EXPECT_EQ(lines[i].category, category);
  }
  EXPECT_EQ(adapter.category()->getName(), category);
}

// With the category at WARN the debug and info calls leave no line, so the single captured one is
// the warning.
TEST(FrameworkLog4JLogger, WritesNothingBelowItsCategorysLevel) {
  const std::string category = "corvane.test.FrameworkQuiet";
  const auto logger = log4cxx::Logger::getLogger(category);
  logger->setLevel(log4cxx::Level::getWarn());
  const CapturedLog capture({logger}, nullptr);
  Log4JLogger adapter(category);
  adapter.debug("d");
  adapter.info("i");
  adapter.warn("w");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "w");
}

// Records what reaches it, as "{operation} {text}".
class RecordingLogger final : public LoggerInterface {
 public:
  using LoggerInterface::error;
  void error(Text text) override { add("error", text); }
  // The bar keeps text and failure apart: an empty text records as "error |lost", an absent one as
  // "error (null)|lost".
  void error(Text text, const std::exception& failure) override {
    add("error", std::string(text.value_or("(null)")) + "|" + failure.what());
  }
  void info(Text text) override { add("info", text); }
  void warn(Text text) override { add("warn", text); }
  void debug(Text text) override { add("debug", text); }
  void fatal(Text text) override { add("fatal", text); }
  std::vector<std::string> lines;

 private:
  void add(const char* operation, Text text) { lines.push_back(std::string(operation) + " " + std::string(text.value_or("(null)"))); }
};

// The five slots are static and outlive a test, so each test installs fresh recorders and clears
// the slots afterwards. Otherwise a later test in this process would write to the recorders of a
// finished one.
class FrameworkLogSlots : public ::testing::Test {
 protected:
  void SetUp() override { install(console, popup, timedPopup, trace, remoteDisplay); }
  void TearDown() override { install(nullptr, nullptr, nullptr, nullptr, nullptr); }

  // The five parameters share one type, so swapped arguments still compile. Their order is
  // console, pop-up, timed pop-up, trace, remote display.
  static void install(FrameworkLog::LoggerPtr c, FrameworkLog::LoggerPtr p, FrameworkLog::LoggerPtr t,
                      FrameworkLog::LoggerPtr tr, FrameworkLog::LoggerPtr r) {
    FrameworkLog::setConsoleLogger(std::move(c));
    FrameworkLog::setPopupLogger(std::move(p));
    FrameworkLog::setTimedPopupLogger(std::move(t));
    FrameworkLog::setTraceLogger(std::move(tr));
    FrameworkLog::setRemoteDisplayLogger(std::move(r));
  }

  std::shared_ptr<RecordingLogger> console = std::make_shared<RecordingLogger>();
  std::shared_ptr<RecordingLogger> popup = std::make_shared<RecordingLogger>();
  std::shared_ptr<RecordingLogger> timedPopup = std::make_shared<RecordingLogger>();
  std::shared_ptr<RecordingLogger> trace = std::make_shared<RecordingLogger>();
  std::shared_ptr<RecordingLogger> remoteDisplay = std::make_shared<RecordingLogger>();
};

TEST_F(FrameworkLogSlots, EachCallWritesToItsLoggersOnly) {
  EXPECT_EQ(FrameworkLog::getConsoleLogger(), console);
  EXPECT_EQ(FrameworkLog::getPopupLogger(), popup);
  EXPECT_EQ(FrameworkLog::getTimedPopupLogger(), timedPopup);
  EXPECT_EQ(FrameworkLog::getTraceLogger(), trace);
  EXPECT_EQ(FrameworkLog::getRemoteDisplayLogger(), remoteDisplay);

  // Four calls give five records: the operator's text goes to both the pop-up and the console
  // logger, while the traced text goes to the trace logger and not to the console.
  FrameworkLog::logMessage("message");
  FrameworkLog::popupMessage("for the operator");
  FrameworkLog::logTrace("traced");
  FrameworkLog::logException(ORVOUpdateFailedException("update failed", 3));

  // The order is that of the calls. The bar right after "error " shows that logException passes an
  // empty text, not an absent one.
  EXPECT_EQ(console->lines,
            (std::vector<std::string>{"info message", "info for the operator", "error |update failed"}));
  EXPECT_EQ(popup->lines, (std::vector<std::string>{"info for the operator"}));
  EXPECT_EQ(trace->lines, (std::vector<std::string>{"info traced"}));
  EXPECT_TRUE(timedPopup->lines.empty());
  EXPECT_TRUE(remoteDisplay->lines.empty());
}

TEST_F(FrameworkLogSlots, AFailureIsWrittenWithTheFailureItWraps) {
  try {
    try {
      throw std::runtime_error("the cause");
    } catch (...) {
      // Must run inside the handler, since throw_with_nested stores the exception being handled at
      // that moment. The outer catch then receives the wrapper with "the cause" nested in it, and
      // logException writes the wrapper first.
      std::throw_with_nested(ORVOUpdateFailedException("update failed", 3));
    }
  } catch (const std::exception& failure) {
    FrameworkLog::logException(failure);
  }
  EXPECT_EQ(console->lines, (std::vector<std::string>{"error |update failed", "error |the cause"}));
}

TEST_F(FrameworkLogSlots, EmptySlotsDropTheirTextsAndTheFirstConsoleLoggerStays) {
  install(nullptr, nullptr, nullptr, nullptr, nullptr);
  FrameworkLog::logMessage("dropped");
  FrameworkLog::popupMessage("dropped");
  FrameworkLog::logTrace("dropped");
  FrameworkLog::logException(std::runtime_error("dropped"));

  // The slot was just emptied, so the first call installs its logger and returns true. The second
  // finds the slot taken, returns false and leaves the logger in place.
  EXPECT_TRUE(FrameworkLog::setConsoleLoggerIfAbsent(console));
  EXPECT_FALSE(FrameworkLog::setConsoleLoggerIfAbsent(popup));
  EXPECT_EQ(FrameworkLog::getConsoleLogger(), console);
  // Without a pop-up logger an operator's text still reaches the console.
  FrameworkLog::popupMessage("door open");
  // A single entry also shows that the texts sent while the slots were empty were not kept and
  // replayed to the logger installed later.
  EXPECT_EQ(console->lines, (std::vector<std::string>{"info door open"}));
  EXPECT_TRUE(popup->lines.empty());
}

TEST(FrameworkNopLogger, TakesEveryOperationAndWritesNothing) {
  const auto& nop = LoggerInterface::NOP_LOGGER;
  ASSERT_NE(nop, nullptr);
  // Events climb from a category to the root's appenders, so a capture there notices a line
  // written through a category that passes its events on.
  const CapturedLog root({log4cxx::Logger::getRootLogger()}, nullptr);
  nop->debug("d");
  nop->info("i");
  nop->warn("w");
  nop->error("e");
  nop->fatal(std::nullopt);
  nop->error("e", std::runtime_error("x"));
  nop->error(std::runtime_error("x"));
  EXPECT_TRUE(root.lines().empty());
}

}  // namespace
}  // namespace corvane::dataflow
