// The text log's configuration: the carried file rolls log.txt within the limits the engine
// properties set, a user's file replaces it, and a log file that cannot be opened costs one
// warning and nothing else. Each test configures log4cxx for the whole process and resets it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/embedding/log_configuration.h"
#include "tests/support/file_text.h"

namespace corvane::embedding {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using corvane::test::readFile;

// A trailing newline adds no empty last element: "a\nb\n" gives two lines, and an empty text gives
// none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs in a fresh directory of its own, which is the working directory meanwhile: the carried
// configuration writes "log.txt" there.
class LogConfigurationTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time out of each other's
  // directories. What an earlier run left under the same name is removed first.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("corvane-log-test-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  // The order matters: the reset lets go of the log files, and the working directory moves back
  // before its directory is deleted. Owner access is restored so that remove_all can enter
  // "readonly". Tests that never made that directory would get an error here, hence the ignored
  // code.
  void TearDown() override {
    log4cxx::LogManager::resetConfiguration();
    fs::current_path(previous_);
    std::error_code ignored;
    fs::permissions(root_ / "readonly", fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  // Sorted because directory iteration has no defined order, while ElementsAre compares position
  // by position.
  std::vector<std::string> filesInRoot() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path previous_;
};

// A backup index of 3 means four files: log.txt and three rolled ones. At roughly 110 bytes a
// line, 400 lines make about 44 KB against some 8 KB kept, so the oldest lines must be gone.
TEST_F(LogConfigurationTest, CarriedFileRollsLogTxtWithinTheLimitsTheEnginePropertiesSet) {
  EngineProperties properties;
  properties.set(std::string(LogFileLimits::kMaxFileSizeKey), "2KB");
  properties.set(std::string(LogFileLimits::kMaxBackupIndexKey), "3");
  configureLogging(ResourcePath{}, properties);

  // Numbered lines, far more than the four files hold.
  const auto logger = log4cxx::Logger::getLogger("corvane.test.Rolling");
  constexpr int kLines = 400;
  const std::string padding(60, 'x');
  for (int i = 0; i < kLines; ++i) LOG4CXX_DEBUG(logger, "line " << i << " " << padding);
  // The reset comes before the files are read, so that no line is still waiting to be written.
  log4cxx::LogManager::resetConfiguration();

  EXPECT_THAT(filesInRoot(), ::testing::ElementsAre("log.txt", "log.txt.1", "log.txt.2", "log.txt.3"));
  // Oldest first, the kept files hold an unbroken run of the last lines, up to the very last.
  std::vector<int> numbers;
  // A higher suffix is an older file, so this order puts the line numbers in ascending order.
  for (const char* name : {"log.txt.3", "log.txt.2", "log.txt.1", "log.txt"}) {
    const std::string text = readFile(root_ / name);
    // A file passes the cap by at most the line that crossed it.
    EXPECT_LE(text.size(), 2048u + 200u) << name;
    for (const auto& line : linesOf(text)) {
      EXPECT_THAT(line, ::testing::MatchesRegex(".* DEBUG Rolling:[0-9]+ - line [0-9]+ x+")) << name;
      numbers.push_back(std::stoi(line.substr(line.find("line ") + 5)));
    }
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), kLines - 1);
  // Each number must follow its predecessor by one, also across the seam between two files, so a
  // line lost or doubled while rolling shows up here.
  for (size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "at " << i;
  EXPECT_GT(numbers.size(), 50u);
}

// Compares the whole text, comments and blank lines included, so an edit to the carried file has
// to be repeated here.
TEST_F(LogConfigurationTest, CarriedFileDefaultsToTenMegabytesAndTenRolledFiles) {
  EXPECT_EQ(withLogFileLimits(std::string(*builtinResource("log4j.properties")), LogFileLimits{}),
            "# Set the root logger level to DEBUG and attach a file appender to it\n"
            "log4j.rootLogger=DEBUG, FILE\n"
            "\n"
            "# Define the file appender, rolled by size\n"
            "log4j.appender.FILE=org.apache.log4j.RollingFileAppender\n"
            "log4j.appender.FILE.File=log.txt\n"
            "log4j.appender.FILE.MaxFileSize=10MB\n"
            "log4j.appender.FILE.MaxBackupIndex=10\n"
            "\n"
            "# Define the layout for the file appender\n"
            "log4j.appender.FILE.layout=org.apache.log4j.PatternLayout\n"
            "log4j.appender.FILE.layout.ConversionPattern=%d{yyyy-MM-dd HH:mm:ss} %-5p %c{1}:%L - %m%n\n");
}

// Size and count are judged separately: "1MB" with "14" keeps the size and only the count falls
// back to 10. Outer blanks are trimmed and the letter case is kept, so " 1gb " becomes "1gb", but
// a blank inside, as in "10 MB", is refused. 13 is the highest count accepted.
TEST(LogFileLimits, TakeSizesAndCountsAndRefuseAnythingElseWithAWarning) {
  const struct {
    const char* size;
    const char* count;
    std::string expectedSize;
    int expectedCount;
    bool warned;
  } cases[] = {
      {"512KB", "7", "512KB", 7, false},
      {" 1gb ", "0", "1gb", 0, false},
      {"65536", "13", "65536", 13, false},
      {"1MB", "14", "1MB", 10, true},  // more than log4cxx rolls
      {"10 MB", "10", "10MB", 10, true},
      {"0", "3", "10MB", 3, true},
      {"3GB", "3", "10MB", 3, true},  // more than a log4cxx size holds everywhere
      {"big", "-1", "10MB", 10, true},
      {"1MB", "ten", "1MB", 10, true},
  };
  for (const auto& c : cases) {
    EngineProperties properties;
    properties.set(std::string(LogFileLimits::kMaxFileSizeKey), c.size);
    properties.set(std::string(LogFileLimits::kMaxBackupIndexKey), c.count);
    std::ostringstream warnings;
    const auto limits = LogFileLimits::fromEngineProperties(properties, warnings);
    EXPECT_EQ(limits.maxFileSize, c.expectedSize) << c.size;
    EXPECT_EQ(limits.maxBackupIndex, c.expectedCount) << c.count;
    EXPECT_EQ(!warnings.str().empty(), c.warned) << c.size << " " << c.count << ": " << warnings.str();
    if (c.warned) {
      EXPECT_THAT(warnings.str(), HasSubstr("corvane.log.max"));
    }
  }
}

TEST_F(LogConfigurationTest, AUsersFileOnTheResourcePathReplacesTheCarriedOneWhole) {
  fs::create_directories(root_ / "classes");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before configureLogging looks for it.
  std::ofstream(root_ / "classes" / "log4j.properties")
      << "log4j.rootLogger=WARN, MINE\n"
         "log4j.appender.MINE=org.apache.log4j.FileAppender\n"
         "log4j.appender.MINE.File=mine.txt\n"
         "log4j.appender.MINE.layout=org.apache.log4j.PatternLayout\n"
         "log4j.appender.MINE.layout.ConversionPattern=%p %m%n\n";
  configureLogging(ResourcePath({root_ / "classes"}), EngineProperties{});

  const auto logger = log4cxx::Logger::getLogger("corvane.test.Mine");
  LOG4CXX_INFO(logger, "quiet");
  LOG4CXX_WARN(logger, "kept");
  log4cxx::LogManager::resetConfiguration();

  EXPECT_EQ(readFile(root_ / "mine.txt"), "WARN kept\n");
  // The absence of log.txt shows that the carried configuration was not merged with the user's.
  EXPECT_THAT(filesInRoot(), ::testing::ElementsAre("classes", "mine.txt"));
}

// A log file that cannot be opened: one line on standard error naming it and why, and the
// other appenders of the configuration go on writing.
TEST_F(LogConfigurationTest, AnUnopenableLogFileIsOneWarningAndTheRestOfTheLogGoesOn) {
  fs::create_directories(root_ / "log.txt");  // a directory where the file should be
  std::ofstream(root_ / "plain") << "a regular file";
  // Root bypasses permission bits, so the read-only directory would not refuse the file.
  const bool root = ::geteuid() == 0;
  if (!root) {
    fs::create_directories(root_ / "readonly");
    fs::permissions(root_ / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    std::cout << "running as root: the read-only directory is writable to root, that case is skipped\n";
  }
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"log.txt", "Is a directory"},
      {"plain/log.txt", "Not a directory"},
      {"readonly/log.txt", "Permission denied"},
  };
  for (const auto& c : cases) {
    if (root && c.file.starts_with("readonly")) continue;
    // A FileAppender appends by default, so the lines of the previous case would spoil the exact
    // comparison below.
    fs::remove(root_ / "good.txt");
    // BAD hangs on both the root and corvane.test, and the test's logger reaches both, yet one
    // warning is expected. GOOD hangs on the root alone, so each line arrives there once.
    const std::string text =
        "log4j.rootLogger=DEBUG, BAD, GOOD\n"
        "log4j.logger.corvane.test=INFO, BAD\n"
        "log4j.appender.BAD=org.apache.log4j.RollingFileAppender\n"
        "log4j.appender.BAD.File=" + c.file + "\n"
        "log4j.appender.BAD.layout=org.apache.log4j.PatternLayout\n"
        "log4j.appender.GOOD=org.apache.log4j.FileAppender\n"
        "log4j.appender.GOOD.File=good.txt\n"
        "log4j.appender.GOOD.layout=org.apache.log4j.PatternLayout\n"
        "log4j.appender.GOOD.layout.ConversionPattern=%p %c %m%n\n";
    ::testing::internal::CaptureStderr();
    configureLogging(text, std::cerr);
    const auto logger = log4cxx::Logger::getLogger("corvane.test.Unopenable");
    LOG4CXX_INFO(logger, "first");
    LOG4CXX_ERROR(logger, "second");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    log4cxx::LogManager::resetConfiguration();

    // Equality, not a substring: a warning per attachment or per logged line would fail, as would
    // complaints from log4cxx itself.
    EXPECT_EQ(errors, "Log file \"" + c.file + "\" cannot be opened (" + c.reason +
                          "); the library goes on without it\n");
    EXPECT_EQ(readFile(root_ / "good.txt"),
              "INFO corvane.test.Unopenable first\nERROR corvane.test.Unopenable second\n")
        << c.file;
  }
}

TEST_F(LogConfigurationTest, TheCarriedFileInAnUnwritableDirectoryLeavesTheTextLogOff) {
  fs::create_directories(root_ / "log.txt");
  ::testing::internal::CaptureStderr();
  configureLogging(ResourcePath{}, EngineProperties{});
  const auto logger = log4cxx::Logger::getLogger("corvane.test.Off");
  // Many lines at ERROR, so an appender that tried the file again or complained for each line
  // would show up in the captured output.
  for (int i = 0; i < 100; ++i) LOG4CXX_ERROR(logger, "line " << i);
  const std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(errors, "Log file \"log.txt\" cannot be opened (Is a directory); the library goes on without it\n");
  // The directory in the log file's place must not be removed or replaced.
  EXPECT_TRUE(fs::is_directory(root_ / "log.txt"));
}

}  // namespace
}  // namespace corvane::embedding
