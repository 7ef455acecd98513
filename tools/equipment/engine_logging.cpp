/*
 * Gives the engine a log4j-style configuration whose root logger passes ERROR and above to a
 * single console appender on System.err, with std::cerr handed over as the accompanying stream.
 */
#include "tools/equipment/engine_logging.h"

#include <iostream>

#include "engine/embedding/log_configuration.h"

namespace corvane::equipment {

void logEngineErrorsToStandardError() {
  embedding::configureLogging(
      "log4j.rootLogger=ERROR, STDERR\n"
      "log4j.appender.STDERR=org.apache.log4j.ConsoleAppender\n"
      "log4j.appender.STDERR.Target=System.err\n"
      "log4j.appender.STDERR.layout=org.apache.log4j.PatternLayout\n"
      "log4j.appender.STDERR.layout.ConversionPattern=%d{yyyy-MM-dd HH:mm:ss} %-5p %c{1} - %m%n\n",
      std::cerr);
}

}  // namespace corvane::equipment
