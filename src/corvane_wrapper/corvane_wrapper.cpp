// Instance creation and project start: the first family of the C interface.
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "engine/broker/native_topic_listener.h"
#include "engine/common/platform.h"
#include "engine/common/utf8.h"
#include "engine/embedding/project_registry.h"
#include "engine/embedding/runtime.h"
#include "src/corvane_wrapper/dispatcher.h"
#include "src/corvane_wrapper/instance.h"
#include "src/corvane_wrapper/unpack.h"
#include "src/error/c_boundary.h"

using corvane::front::Failure;
using corvane::front::ResultCode;
using corvane::front::toResult;

namespace {

// JVM_COUNTER: advanced once per successful runtime creation.
std::atomic<int32_t> jvmCounter{0};

// An environment variable's value when it is set and valid UTF-8.
std::optional<std::string> unicodeVariable(const char* name) {
  auto value = corvane::platform::environmentVariable(name);
  if (value && !corvane::common::isValidUtf8(*value)) return std::nullopt;
  return value;
}

// Writes *out only as the last step, so every earlier failure leaves the caller's pointer
// unchanged. The two expected failures become result codes here; other exceptions travel on to
// guardResult in the calling function.
TResult newImpl(const std::optional<std::string>& classPath, CorvaneWrapper** out) {
  std::filesystem::path unpackDirectory;
  try {
    // Runs even when the caller gave a class path, so a failed unpack fails the creation either
    // way.
    unpackDirectory = corvane::front::unpackOnce();
  } catch (const Failure& failure) {
    corvane::front::reportFailure(failure);
    return toResult(ResultCode::CreationFailed);
  }
  const std::string path = classPath.value_or(unpackDirectory.string());
  const std::string classPathLine = "Classpath: " + path + "\n";
  std::fwrite(classPathLine.data(), 1, classPathLine.size(), stdout);
  std::fflush(stdout);

  std::vector<std::string> options{"-Djava.class.path=" + path};
  // CORVANE_DEBUG only turns on debug prints: no debugger port is ever opened.
  const bool debug = unicodeVariable("CORVANE_DEBUG").has_value();
  // A variable that is set but empty adds no option, the same as one that is not set.
  if (const auto extra = unicodeVariable("CORVANE_JVM_ARGS"); extra && !extra->empty()) {
    options.push_back(*extra);  // one option, never split at blanks
  }
  try {
    corvane::embedding::Runtime::create(options, debug);
  } catch (const corvane::embedding::RuntimeCreationError& refusal) {
    corvane::front::writeErrorLine(std::string("Failed to create JVM: ") + refusal.what());
    return toResult(ResultCode::CreationFailed);
  }

  corvane::front::InstanceRecord record;
  // fetch_add returns the value before the increment, so the first instance gets id 0.
  record.id = jvmCounter.fetch_add(1);
  record.state = std::make_shared<corvane::front::InstanceState>();
  // The id and the value callback are in place before the caller receives the wrapper, and so
  // before wrapper_start_main can start a project with it.
  corvane::broker::NativeTopicListener::setWrapperUID(record.id);
  corvane::broker::NativeTopicListener::registerNatives(&corvane::front::topicValueChanged);
  corvane::front::InstanceRegistry::global().add(record);

  auto wrapper = std::make_unique<CorvaneWrapper>();
  // Copying the record copies its shared pointer, so the wrapper refers to the same InstanceState,
  // including the runtimeLock taken in wrapper_start_main.
  wrapper->record = record;
  *out = corvane::front::keepForProcessLife(std::move(wrapper));
  return toResult(ResultCode::Success);
}

}  // namespace

extern "C" {

CORVANE_API TResult new_wrapper(CorvaneWrapper** out) {
  if (out == nullptr) {
    corvane::front::reportNullArgument("new_wrapper", "out");
    // A null argument gives the creation failure code here, not the null-object code that
    // wrapper_start_main returns.
    return toResult(ResultCode::CreationFailed);
  }
  const TResult result = corvane::front::guardResult([&] { return newImpl(std::nullopt, out); });
  // Folds every other code into the creation failure, so an internal failure (8) reaches the
  // caller as 6.
  return result == toResult(ResultCode::Success) ? result : toResult(ResultCode::CreationFailed);
}

CORVANE_API TResult new_wrapper_with_classpath(const char* classpath, CorvaneWrapper** out) {
  if (classpath == nullptr || out == nullptr) {
    // Names the first null argument: when both are null, "classpath" is reported.
    corvane::front::reportNullArgument("new_wrapper_with_classpath", classpath ? "out" : "classpath");
    return toResult(ResultCode::CreationFailed);
  }
  // Checked before newImpl, so a malformed text is refused before anything is unpacked or created.
  if (!corvane::common::isValidUtf8(classpath)) return toResult(ResultCode::CreationFailed);
  const TResult result =
      corvane::front::guardResult([&] { return newImpl(std::string(classpath), out); });
  return result == toResult(ResultCode::Success) ? result : toResult(ResultCode::CreationFailed);
}

CORVANE_API TResult wrapper_start_main(CorvaneWrapper* w, const char* project) {
  if (w == nullptr || project == nullptr) {
    corvane::front::reportNullArgument("wrapper_start_main", w ? "project" : "w");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    if (!corvane::common::isValidUtf8(project)) throw Failure::internal("Invalid UTF-8 string");
    std::lock_guard lock(w->record.state->runtimeLock);
    auto& started = w->record.state->startedProject;
    if (started) {
      // Refused before anything is stored, so the running project keeps its topic prefix.
      throw Failure::internal("Project \"" + std::string(project) + "\" not started: project \"" + *started +
                              "\" runs on this instance already, and a project starts once");
    }
    const std::string className = corvane::embedding::ProjectRegistry::controllerClassName(project);
    // Stored before the look-up: a name that is not found still sets the topic prefix.
    w->setControllerClassName(className);
    const auto startMain = corvane::embedding::ProjectRegistry::global().find(className);
    if (!startMain) return toResult(ResultCode::BadControllerClass);
    // Taken before the start runs: a start that fails halfway may have left the project's
    // controller running, and a callback inside the start may call this function again.
    started = project;
    try {
      (*startMain)();
    } catch (const std::exception& failure) {
      throw Failure::internal(std::string("Failed to start controller class: ") + failure.what());
    }
    return toResult(ResultCode::Success);
  });
}

}  // extern "C"
