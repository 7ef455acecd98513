// A finished text written as a log line: the same bytes in the file as log4cxx's own macro
// writes, for plain ASCII and for anything past it; no text is built while the level is off.
#include <gtest/gtest.h>

#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/log_line.h"
#include "engine/embedding/log_configuration.h"
#include "tests/support/file_text.h"

namespace corvane::common {
namespace {

namespace fs = std::filesystem;

using corvane::test::readFile;

// Both macros write the same texts to one file, the library's first, with a marker line between.
// The halves on either side of the marker must then be equal byte for byte.
TEST(LogLine, HoldsTheBytesOfLog4cxxsOwnMacro) {
  const fs::path dir = fs::temp_directory_path() / ("corvane-log-line-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The pattern has no time and no line number, since these would differ between the halves.
  embedding::configureLogging("log4j.rootLogger=DEBUG, FILE\n"
                              "log4j.appender.FILE=org.apache.log4j.FileAppender\n"
                              "log4j.appender.FILE.File=" + (dir / "log.txt").string() + "\n"
                              "log4j.appender.FILE.layout=org.apache.log4j.PatternLayout\n"
                              "log4j.appender.FILE.layout.ConversionPattern=%-5p %c{1} - %m%n\n",
                              std::cerr);
  const auto logger = log4cxx::Logger::getLogger("corvane.test.LogLine");
  // The last text puts its only non-ASCII character after 5000 plain ones, so a check of just the
  // beginning would take it for ASCII.
  const std::vector<std::string> texts = {
      "RECEIVED: Received bytes:\n 00 00 00 0a", "", "Wafer \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "bad \xFF byte",
      std::string(5000, 'x') + "\xC3\xA9"};
  for (const auto& text : texts) LOG4CXX_INFO(logger, text);
  LOG4CXX_INFO(logger, "----");
  for (const auto& text : texts) CORVANE_LOG(logger, log4cxx::Level::getInfo(), text);
  log4cxx::LogManager::resetConfiguration();
  const std::string log = readFile(dir / "log.txt");
  fs::remove_all(dir);
  // %-5p pads INFO to five characters, hence the two blanks.
  const std::string marker = "INFO  LogLine - ----\n";
  const auto at = log.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.substr(at + marker.size()), log.substr(0, at));
  // Two empty halves would also be equal; the long text alone takes the first past 5000 bytes.
  EXPECT_GT(at, 5000u);
}

// The counter shows whether the macro evaluates its text argument.
TEST(LogLine, BuildsNoTextWhileItsLevelIsOff) {
  const auto logger = log4cxx::Logger::getLogger("corvane.test.LogLineOff");
  logger->setLevel(log4cxx::Level::getWarn());
  int built = 0;
  const auto text = [&] {
    ++built;
    return std::string("built");
  };
  CORVANE_LOG(logger, log4cxx::Level::getInfo(), text());
  EXPECT_EQ(built, 0);
  CORVANE_LOG(logger, log4cxx::Level::getError(), text());
  EXPECT_EQ(built, 1);
  // Loggers live as long as the process; a null level makes this one inherit again.
  logger->setLevel(nullptr);
}

}  // namespace
}  // namespace corvane::common
