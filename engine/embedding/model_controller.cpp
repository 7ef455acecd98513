/*
 * Guards one shared pointer with a mutex; callers get their own reference, so a controller that is
 * replaced meanwhile lives until they let go.
 */
#include "engine/embedding/model_controller.h"

#include <mutex>

namespace corvane::embedding {
namespace {

std::mutex mutex;
std::shared_ptr<ModelController> current;

}  // namespace

std::shared_ptr<ModelController> singleModelController() {
  std::lock_guard lock(mutex);
  return current;
}

void setSingleModelController(std::shared_ptr<ModelController> controller) {
  std::lock_guard lock(mutex);
  current = std::move(controller);
}

}  // namespace corvane::embedding
