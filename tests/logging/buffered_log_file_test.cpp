// The rolling log file's gathered writes: the file holds the very bytes log4cxx's own appender
// writes, rolled at the same lines; a warning is in the file when its call returns, with every
// line before it; a quieter line arrives by itself, promptly; every line of several threads
// arrives once and in its thread's order; the process's exit loses none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <log4cxx/helpers/bytearrayinputstream.h>
#include <log4cxx/helpers/properties.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/propertyconfigurator.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/embedding/log_configuration.h"
#include "tests/support/file_text.h"

namespace corvane::embedding {
namespace {

namespace fs = std::filesystem;

using corvane::test::readFile;

std::string configurationFor(const fs::path& file, std::string_view maxFileSize, std::string_view encoding = "") {
  return "log4j.rootLogger=DEBUG, FILE\n"
         "log4j.appender.FILE.Encoding=" + std::string(encoding) + "\n"
         "log4j.appender.FILE=org.apache.log4j.RollingFileAppender\n"
         "log4j.appender.FILE.File=" + file.string() + "\n"
         "log4j.appender.FILE.MaxFileSize=" + std::string(maxFileSize) + "\n"
         "log4j.appender.FILE.MaxBackupIndex=3\n"
         "log4j.appender.FILE.layout=org.apache.log4j.PatternLayout\n"
         "log4j.appender.FILE.layout.ConversionPattern=%-5p %c{1}:%L - %m%n\n";
}

// log4cxx configured straight from the text, with its own appender. The appender is kept for
// the process's life, as the library keeps its own: log4cxx 1.0 frees a rolling appender
// through the wrong type.
void configureUnbuffered(const std::string& text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  log4cxx::helpers::Properties properties;
  properties.load(std::make_shared<log4cxx::helpers::ByteArrayInputStream>(bytes));
  log4cxx::LogManager::resetConfiguration();
  log4cxx::PropertyConfigurator::configure(properties);
  static auto* const kept = new std::vector<log4cxx::AppenderPtr>();
  for (const auto& appender : log4cxx::LogManager::getRootLogger()->getAllAppenders()) kept->push_back(appender);
}

// One call site for every line, so the two runs write the same line numbers.
void write(const log4cxx::LevelPtr& level, const std::string& text) {
  static const auto logger = log4cxx::Logger::getLogger("corvane.test.Buffered");
  logger->log(level, text, LOG4CXX_LOCATION);
}

class BufferedLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("corvane-buffered-log-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    log4cxx::LogManager::resetConfiguration();
    fs::remove_all(dir_);
  }

  // Waits for `file` to hold `text`, up to a deadline.
  bool eventuallyHolds(const fs::path& file, const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (readFile(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  fs::path dir_;
};

TEST_F(BufferedLogFileTest, HoldsTheBytesOfLog4cxxsOwnAppenderRolledAtTheSameLines) {
  const auto writeAll = [] {
    for (int i = 0; i < 300; ++i) {
      const auto level = i % 7 == 0 ? log4cxx::Level::getWarn() : log4cxx::Level::getInfo();
      // Plain ASCII, text past ASCII, and a line longer than the file's cap.
      std::string text = "line " + std::to_string(i);
      if (i % 5 == 0) text += " Wafer \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
      if (i == 150) text += std::string(3000, 'x');
      write(level, text);
    }
  };
  // The default encoding, and one in which ASCII is not its own bytes.
  for (const std::string encoding : {"", "UTF-16"}) {
    const fs::path plain = dir_ / ("plain" + encoding);
    const fs::path buffered = dir_ / ("buffered" + encoding);
    fs::create_directories(plain);
    configureUnbuffered(configurationFor(plain / "log.txt", "2KB", encoding));
    writeAll();
    log4cxx::LogManager::resetConfiguration();
    configureLogging(configurationFor(buffered / "log.txt", "2KB", encoding), std::cerr);
    writeAll();
    log4cxx::LogManager::resetConfiguration();

    for (const char* name : {"log.txt", "log.txt.1", "log.txt.2", "log.txt.3"}) {
      const std::string plainBytes = readFile(plain / name);
      ASSERT_FALSE(plainBytes.empty()) << encoding << " " << name << ": the fixture rolls into every file";
      EXPECT_EQ(readFile(buffered / name), plainBytes) << encoding << " " << name;
    }
    EXPECT_FALSE(fs::exists(buffered / "log.txt.4")) << encoding;
  }
}

TEST_F(BufferedLogFileTest, AWarningIsInTheFileWhenItsCallReturnsWithEveryLineBeforeIt) {
  const fs::path file = dir_ / "log.txt";
  configureLogging(configurationFor(file, "10MB"), std::cerr);
  write(log4cxx::Level::getDebug(), "first");
  write(log4cxx::Level::getInfo(), "second");
  for (const auto& level : {log4cxx::Level::getWarn(), log4cxx::Level::getError(), log4cxx::Level::getFatal()}) {
    const std::string text = "now " + level->toString();
    write(level, text);
    const std::string log = readFile(file);
    EXPECT_THAT(log, ::testing::HasSubstr(text));
    EXPECT_LT(log.find("first"), log.find("second"));
    EXPECT_LT(log.find("second"), log.find(text));
  }
}

TEST_F(BufferedLogFileTest, AQuietLineReachesTheFileByItselfPromptly) {
  const fs::path file = dir_ / "log.txt";
  configureLogging(configurationFor(file, "10MB"), std::cerr);
  // Twice: the second line comes after the flushing thread found nothing to do and rested.
  for (const char* text : {"quiet one", "quiet two"}) {
    write(log4cxx::Level::getInfo(), text);
    EXPECT_TRUE(eventuallyHolds(file, text)) << text;
  }
}

TEST_F(BufferedLogFileTest, EveryLineOfSeveralThreadsArrivesOnceInItsThreadsOrder) {
  const fs::path file = dir_ / "log.txt";
  configureLogging(configurationFor(file, "100MB"), std::cerr);
  constexpr int kThreads = 4;
  constexpr int kLines = 3000;
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) {
          // Now and then a warning, which writes what waits from the other threads too.
          write(i % 97 == 0 ? log4cxx::Level::getWarn() : log4cxx::Level::getInfo(),
                "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(40, 'x'));
        }
      });
    }
  }
  log4cxx::LogManager::resetConfiguration();

  std::map<int, int> next;
  int lines = 0;
  std::istringstream in(readFile(file));
  for (std::string line; std::getline(in, line); ++lines) {
    const auto at = line.find("thread ");
    ASSERT_NE(at, std::string::npos) << line;
    int thread = 0;
    int number = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "thread %d line %d", &thread, &number), 2) << line;
    ASSERT_EQ(number, next[thread]) << "thread " << thread;
    ++next[thread];
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

TEST_F(BufferedLogFileTest, TheProcesssExitWritesTheLinesThatWait) {
  const fs::path file = dir_ / "log.txt";
  EXPECT_EXIT(
      {
        configureLogging(configurationFor(file, "10MB"), std::cerr);
        for (int i = 0; i < 100; ++i) write(log4cxx::Level::getInfo(), "before exit " + std::to_string(i));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = readFile(file);
  EXPECT_THAT(log, ::testing::HasSubstr("before exit 0\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("before exit 99\n"));
}

}  // namespace
}  // namespace corvane::embedding
