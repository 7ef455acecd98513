// Writing a finished text as a log line. log4cxx takes a std::string text into its own form
// character by character, through the locale's decoder for anything past ASCII; a text in
// plain ASCII is already its own form and goes in as it stands, with the same bytes in the
// file. Use CORVANE_LOG where a line's text is built anyway: the text is made only when the
// level is on, as with log4cxx's macros, and it keeps their location (%L, %F, %M). Any thread.
#pragma once

#include <string>
#include <string_view>

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

namespace corvane::common {

// No byte past 0x7f: the text is the same in every ASCII-based encoding.
bool isPlainAscii(std::string_view text);

void writeLogLine(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const std::string& text,
                  const log4cxx::spi::LocationInfo& location);

}  // namespace corvane::common

#define CORVANE_LOG(logger, level, text)                                                   \
  do {                                                                                     \
    const ::log4cxx::LoggerPtr& corvaneLogger_ = (logger);                                 \
    const ::log4cxx::LevelPtr& corvaneLevel_ = (level);                                    \
    if (LOG4CXX_UNLIKELY(corvaneLogger_->isEnabledFor(corvaneLevel_))) {                   \
      ::corvane::common::writeLogLine(corvaneLogger_, corvaneLevel_, (text), LOG4CXX_LOCATION); \
    }                                                                                      \
  } while (0)
