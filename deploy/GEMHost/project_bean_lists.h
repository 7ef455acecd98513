// The GEMHost project's bean lists. A controller asks its project class, by the name
// "{package}.EquipmentController", for the tool's beans once and keeps the instance it got; for
// this project that instance is a ProjectBeanLists. On first use it makes one bean of each
// project class by name, in the project's order (a class that cannot be made is logged and left
// out); later calls answer the same beans. The project answers none of the equipment's messages
// by itself, so its automatic-answer list stays empty (the GEM host controller adds its own).
// It is never named, registered or started. Any thread may ask; the first call makes the beans.
#pragma once

#include <mutex>
#include <optional>

#include "engine/runtime/corvane_controller.h"

namespace corvane::deploy::GEMHost {

class ProjectBeanLists final : public runtime::CorvaneController {
 public:
  ProjectBeanLists();

  BeanList getAllMessages() override;
  BeanList getAutoResponseMessages() override { return {}; }

 private:
  std::mutex mutex_;
  std::optional<BeanList> allMessages_;
};

}  // namespace corvane::deploy::GEMHost
