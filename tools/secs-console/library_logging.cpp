/*
 * Sets up log4cxx through its root logger, which governs the loggers that have no level of their
 * own.
 */
#include "tools/secs-console/library_logging.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <memory>

namespace corvane::console {

// Call once: each call attaches another appender, and a second would print every line twice.
void logLibraryErrorsToStandardError() {
  auto layout =
      std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%d{yyyy-MM-dd HH:mm:ss} %-5p %c{1} - %m%n"));
  auto appender = std::make_shared<log4cxx::ConsoleAppender>(layout, LOG4CXX_STR("System.err"));
  const auto root = log4cxx::Logger::getRootLogger();
  root->addAppender(appender);
  root->setLevel(log4cxx::Level::getError());
}

void silenceLibraryLogging() { log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff()); }

}  // namespace corvane::console
