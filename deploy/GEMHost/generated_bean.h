// GeneratedBean is what every bean of the project is: a bean of one of the three kinds (Kind is
// ORVOInMessageBean, ORVOOutMessageBean or ORVOInOutMessageBean) that belongs to "GEMHost" when
// nothing named its tool before it starts, and that may hold one item at zero length: such an
// item is emptied at init and by every value written to its in-port, so a value written there
// never reaches the wire; only setting the whole item (setItem) puts another one in its place.
// Owned and threaded like any message bean.
#pragma once

#include <string>
#include <utility>

#include "deploy/GEMHost/project_names.h"
#include "engine/runtime/orvo_message_bean.h"

namespace corvane::deploy::GEMHost {

template <class Kind>
class GeneratedBean : public Kind {
 public:
  GeneratedBean(std::string name, std::shared_ptr<const runtime::BeanDescription> description,
                std::string zeroLengthItem)
      : Kind(std::move(name), std::move(description)), zeroLengthItem_(std::move(zeroLengthItem)) {}

  void init() override {
    Kind::init();
    emptyZeroLengthItem();
  }

  void start() override {
    if (this->getControllerName().empty()) this->setControllerName(kDefaultToolName);
    Kind::start();
  }

  void valueChanged(int32_t location, const dataflow::ValueChangedEvent& event) override {
    if (!zeroLengthItem_.empty() && location == this->getStaticLocationFor(zeroLengthItem_)) {
      emptyZeroLengthItem();
      return;
    }
    Kind::valueChanged(location, event);
  }

 private:
  // Back to the declared item at length 0, whatever was there.
  void emptyZeroLengthItem() {
    if (zeroLengthItem_.empty()) return;
    for (const auto* field : this->description()->fields()) {
      if (field->name != zeroLengthItem_) continue;
      auto item = field->defaultValue->clone();
      item->setLength(0);
      this->setItem(field->name, std::move(item));
    }
  }

  const std::string zeroLengthItem_;
};

}  // namespace corvane::deploy::GEMHost
