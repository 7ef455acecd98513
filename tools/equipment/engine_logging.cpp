#include "tools/equipment/engine_logging.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <memory>

namespace corvane::equipment {

void logEngineErrorsToStandardError() {
  auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%d{yyyy-MM-dd HH:mm:ss} %-5p %c{1} - %m%n"));
  const auto root = log4cxx::Logger::getRootLogger();
  root->addAppender(std::make_shared<log4cxx::ConsoleAppender>(layout, LOG4CXX_STR("System.err")));
  root->setLevel(log4cxx::Level::getError());
}

}  // namespace corvane::equipment
