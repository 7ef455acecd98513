// The GEM model family of the C interface: the running project's controller reads, replaces and
// characterizes the model; the front end only passes the texts across.
#include <cstring>
#include <string>

#include "corvane/corvane.h"
#include "engine/common/error_kind.h"
#include "engine/common/utf8.h"
#include "engine/embedding/model_controller.h"
#include "src/error/c_boundary.h"
#include "src/value_object/c_buffers.h"

using corvane::front::ErrorKind;
using corvane::front::Failure;
using corvane::front::ResultCode;
using corvane::front::toResult;

namespace {

std::shared_ptr<corvane::embedding::ModelController> controller() {
  auto found = corvane::embedding::singleModelController();
  if (!found) throw Failure(ErrorKind::NullController);
  return found;
}

// A text the engine hands out, as a new C string for the caller.
char* handOut(const std::string& text) { return corvane::front::newCString(corvane::common::toLossyUtf8(text)); }

// Runs one controller call, turning what it throws into the internal failure `prefix` + reason.
template <typename Call>
auto callController(const char* prefix, Call&& call) {
  try {
    return call();
  } catch (const Failure&) {
    throw;
  } catch (const std::exception& failure) {
    throw Failure::internal(prefix + std::string(failure.what()));
  }
}

}  // namespace

extern "C" {

CORVANE_API TResult get_gem_model(CorvaneWrapper* w, char** json_out) {
  if (w == nullptr || json_out == nullptr) {
    corvane::front::reportNullArgument("get_gem_model", w ? "json_out" : "w");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    const auto model = controller();
    const std::string json =
        callController("Failed to getGemHostModelJSON: ", [&] { return model->getGemHostModelJSON(); });
    *json_out = handOut(json);
    return toResult(ResultCode::Success);
  });
}

CORVANE_API TResult set_gem_model(CorvaneWrapper* w, const char* json) {
  if (w == nullptr || json == nullptr) {
    corvane::front::reportNullArgument("set_gem_model", w ? "json" : "w");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    // A model the application got wrong is its own error to mend, not a failure of the library.
    if (!corvane::common::isValidUtf8(json)) {
      return corvane::front::reportRefusal("set_gem_model", "Invalid UTF-8 string");
    }
    const auto model = controller();
    try {
      model->setGemHostModelJSON(json);
    } catch (const std::exception& failure) {
      if (corvane::common::errorKind(failure) != corvane::common::ErrorKind::GEM_MODEL_JSON) {
        throw Failure::internal("Failed to setGemHostModelJSON: " + std::string(failure.what()));
      }
      return corvane::front::reportRefusal("set_gem_model", "the model was refused: " + std::string(failure.what()));
    }
    return toResult(ResultCode::Success);
  });
}

CORVANE_API TResult characterize(CorvaneWrapper* w, char** json_out) {
  if (w == nullptr || json_out == nullptr) {
    corvane::front::reportNullArgument("characterize", w ? "json_out" : "w");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    const auto model = controller();
    const std::string json = callController("Failed to get character json: ", [&] { return model->characterize(); });
    if (!corvane::common::isValidUtf8(json)) throw Failure::internal("Invalid UTF-8 string");
    *json_out = handOut(json);
    return toResult(ResultCode::Success);
  });
}

}  // extern "C"
