/*
 * Looks up each table row's class name on the first call and hands out copies of the resulting
 * list, whose beans are shared.
 */
#include "deploy/GEMHost/project_bean_lists.h"

#include "deploy/GEMHost/project_beans.h"
#include "deploy/GEMHost/project_names.h"

namespace corvane::deploy::GEMHost {

ProjectBeanLists::ProjectBeanLists() { setClassPackage(kClassPackage); }

runtime::CorvaneController::BeanList ProjectBeanLists::getAllMessages() {
  const std::lock_guard lock(mutex_);
  // An engaged optional marks the work as done, so even a list that came out empty is not built
  // again.
  if (!allMessages_) {
    BeanList beans;
    for (const auto& row : projectBeans()) {
      if (auto bean = newBeanInstance(row.className)) beans.push_back(std::move(bean));
    }
    allMessages_ = std::move(beans);
  }
  return *allMessages_;
}

}  // namespace corvane::deploy::GEMHost
