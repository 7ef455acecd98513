// The GEMHost project's eighteen message beans as data: for each, the class name the project
// registers it under ("deploy.GEMHost.{class}"), the name it has in the tool's container (and so
// in its topics), its message and fields, and the one item whose length the project fixes at
// zero. The table is built once and never changed; any thread may read it and make beans from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/bean_description.h"
#include "engine/runtime/orvo_message_bean.h"

namespace corvane::deploy::GEMHost {

struct ProjectBean {
  std::string className;
  std::string containerName;
  std::shared_ptr<const runtime::BeanDescription> description;
  // An item that always goes on the wire with no value (empty: none).
  std::string zeroLengthItem;
};

// In the order the project lists its beans.
const std::vector<ProjectBean>& projectBeans();

// A new bean of the row, named by its container name and not yet initialised.
runtime::MessageBeanPtr makeProjectBean(const ProjectBean& row);

}  // namespace corvane::deploy::GEMHost
