// The data-flow framework's console log: failures that components catch and texts meant for an
// operator. The console logger is a logging category installed by the runtime (none at first:
// then nothing is written); no pop-up logger exists in the library, so pop-up texts go to the
// console logger. Any thread.
#pragma once

#include <exception>
#include <string>

#include <log4cxx/logger.h>

namespace corvane::dataflow {

class FrameworkLog {
 public:
  static void setConsoleLogger(log4cxx::LoggerPtr logger);
  static log4cxx::LoggerPtr getConsoleLogger();

  // INFO on the console logger.
  static void logMessage(const std::string& text);
  // A text meant for an operator: INFO on the console logger.
  static void popupMessage(const std::string& text);
  // ERROR on the console logger, with the failure's text.
  static void logException(const std::exception& failure);
};

}  // namespace corvane::dataflow
