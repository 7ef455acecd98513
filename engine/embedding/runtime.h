// The engine's process-wide runtime: created once per process from option texts, it holds where
// resources come from, sets the engine properties the options name, and configures logging from
// the "log4j.properties" found on the resource path. It is never destroyed. Thread-safe.
//
// Options (one text each, never split at blanks):
//   -Djava.class.path={dirs}  the resource path (":"-separated here, ";" on Windows)
//   -D{key}={value}, -D{key}  an engine property ("" when no value is given)
//   -X..., -XX:..., -verbose..., -ea, -server
//                             tuning options of the former embedded runtime: accepted, ignored
// Any other option is refused.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/error_kind.h"
#include "engine/embedding/resource_path.h"

namespace corvane::embedding {

// Why a runtime could not be created; the message is the description the front end prints.
class RuntimeCreationError : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::RUNTIME_CREATION; }
  using std::runtime_error::runtime_error;
};

class Runtime {
 public:
  // The debug level CORVANE_DEBUG turns on: above every threshold the engine uses.
  static constexpr int kMostVerboseDebugLevel = 100;

  // Creates the process's runtime. `debug` turns on the engine's debug prints. Throws
  // RuntimeCreationError for a refused option or when the runtime exists already.
  static Runtime& create(const std::vector<std::string>& options, bool debug);

  // The runtime, or nullptr before it is created.
  static Runtime* instance();

  const ResourcePath& resourcePath() const { return resourcePath_; }

 private:
  // Only create() makes a runtime.
  struct Key {
    explicit Key() = default;
  };

 public:
  Runtime(Key, ResourcePath resourcePath) : resourcePath_(std::move(resourcePath)) {}

 private:
  ResourcePath resourcePath_;
};

}  // namespace corvane::embedding
