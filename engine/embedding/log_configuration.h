// The text log's configuration: the "log4j.properties" text that configures log4cxx once per
// process, the first found on the resource path or else the one the library carries. The
// carried text rolls "log.txt" by size; its limits come from the engine properties
// "corvane.log.maxfilesize" (a size such as "10MB", "512KB" or a count of bytes; 10MB by
// default) and "corvane.log.maxbackupindex" (how many rolled files are kept, 0 to 13; 10 by
// default), written into any configuration text where it names them as
// "${corvane.log.maxfilesize}" and "${corvane.log.maxbackupindex}". A log file that cannot be
// opened is reported in one line and left out, so the library runs on without it. Called at
// runtime creation; the process's log4cxx configuration is replaced as a whole.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "engine/embedding/engine_properties.h"
#include "engine/embedding/resource_path.h"

namespace corvane::embedding {

struct LogFileLimits {
  static constexpr std::string_view kMaxFileSizeKey = "corvane.log.maxfilesize";
  static constexpr std::string_view kMaxBackupIndexKey = "corvane.log.maxbackupindex";

  std::string maxFileSize = "10MB";
  int maxBackupIndex = 10;

  // The limits the engine properties set; a value that is no size or count is reported on
  // `warnings` and the default kept.
  static LogFileLimits fromEngineProperties(const EngineProperties& properties, std::ostream& warnings);
};

// `text` with the limits written where it names them.
std::string withLogFileLimits(std::string text, const LogFileLimits& limits);

// Makes the logging library's levels, which it makes lazily and without a lock on first use: done
// before any thread logs, and before an exit handler that logs is registered, so the levels are
// destroyed after it ran.
void makeLogLevels();

// Configures log4cxx from a properties text. A file appender whose file cannot be opened for
// appending is left out of the configuration (and so out of every logger that names it), with
// one line on `warnings` naming the file and the reason.
void configureLogging(std::string_view text, std::ostream& warnings);

// Configures log4cxx from the first "log4j.properties" on `path`, else the carried text, with
// the limits of `properties`; warnings go to standard error.
void configureLogging(const ResourcePath& path, const EngineProperties& properties);

}  // namespace corvane::embedding
