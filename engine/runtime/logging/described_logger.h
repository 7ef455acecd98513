// A wire logger with a text form: the loggers of this directory, which a multi-logger lists in
// its own text form. Same threading as secs::LoggerInterface.
#pragma once

#include <string>

#include "engine/secs/wire_logger.h"

namespace corvane::runtime {

class DescribedLogger : public secs::LoggerInterface {
 public:
  virtual std::string toString() const = 0;
};

}  // namespace corvane::runtime
