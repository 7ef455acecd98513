// Test helpers for the bridge: waiting for a condition with a deadline, an engine component that
// records what its in-ports receive, and a message bean whose "sendMessage" in-port records each
// send (with the parameters it would send) instead of sending. Deliveries come from the bridge's
// write workers, so every record is locked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/dataflow/manipulator.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/runtime/secs_format_value_object.h"
#include "engine/secs/secs_format.h"

namespace corvane::bridge::test_support {

// Polls `condition` until it holds or five seconds pass; true when it held.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Records values per in-port.
class Recorder {
 public:
  void record(const std::string& port, dataflow::ValueObjectPtr value) {
    const std::lock_guard lock(mutex_);
    values_[port].push_back(std::move(value));
  }
  std::vector<dataflow::ValueObjectPtr> values(const std::string& port) const {
    const std::lock_guard lock(mutex_);
    auto entry = values_.find(port);
    return entry == values_.end() ? std::vector<dataflow::ValueObjectPtr>{} : entry->second;
  }
  std::size_t count(const std::string& port) const { return values(port).size(); }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<dataflow::ValueObjectPtr>> values_;
};

// A component with the output "Command" and the in-ports "Command" (echoed to the output, as a
// component that passes a written value on), "trigger" and "List" (a SECS item property).
class RecordingComponent : public dataflow::Manipulator {
 public:
  static std::shared_ptr<RecordingComponent> create(const std::string& name, bool withCommandOutput = true) {
    auto component = std::make_shared<RecordingComponent>(name);
    if (withCommandOutput) {
      component->command_ = dataflow::DataSource::Writable::create("Command");
      component->command_->setValueObject(std::make_shared<dataflow::StringValueObject>("IDLE"));
      component->addDataSource(component->command_);
    }
    // The list property takes written values like an in-port.
    component->addInPortName("List");
    component->init();
    component->start();
    return component;
  }

  explicit RecordingComponent(const std::string& name) : Manipulator(name) {}

  std::string getClassName() const override { return className; }

  void commandInput(const dataflow::ValueChangedEvent& event) {
    recorder.record("Command", event.getValueObject());
    if (command_) command_->setValueObject(event.getValueObject());
  }
  void triggerInput(const dataflow::ValueChangedEvent& event) { recorder.record("trigger", event.getValueObject()); }
  std::shared_ptr<runtime::SecsFormatValueObject> getList() const { return nullptr; }
  // Read by the bridge as the in-port's present value.
  std::string getTriggerFormat() const { return ""; }
  void setList(std::shared_ptr<runtime::SecsFormatValueObject> value) { recorder.record("List", std::move(value)); }

  const dataflow::PropertyTable& getPropertyTable() const override {
    static const dataflow::PropertyTable table =
        dataflow::PropertyTable(Manipulator::getPropertyTable())
            .addInPort("Command", &RecordingComponent::commandInput)
            .addInPort("trigger", &RecordingComponent::triggerInput)
            .addProperty("List", &RecordingComponent::getList, &RecordingComponent::setList)
            .addGetter("triggerFormat", &RecordingComponent::getTriggerFormat);
    return table;
  }

  std::shared_ptr<dataflow::DataSource::Writable> commandOutput() const { return command_; }

  Recorder recorder;
  std::string className = "RecordingComponent";

 private:
  std::shared_ptr<dataflow::DataSource::Writable> command_;
};

// S1F3 W with one U4 field "SVID"; each send records the SVID it would carry.
class RecordingSendBean : public runtime::ORVOOutMessageBean {
 public:
  static std::shared_ptr<RecordingSendBean> create(const std::string& name);

  RecordingSendBean(std::string name, std::shared_ptr<const runtime::BeanDescription> description)
      : ORVOOutMessageBean(std::move(name), std::move(description)) {}

  void recordSend(const dataflow::ValueChangedEvent&) {
    recorder.record("sendMessage", std::make_shared<runtime::SecsFormatValueObject>(getItem("SVID")));
  }

  const dataflow::PropertyTable& getPropertyTable() const override {
    static const dataflow::PropertyTable table =
        dataflow::PropertyTable(ORVOOutMessageBean::getPropertyTable())
            .addInPort("sendMessage", &RecordingSendBean::recordSend);
    return table;
  }

  Recorder recorder;
};

inline std::shared_ptr<RecordingSendBean> RecordingSendBean::create(const std::string& name) {
  auto description = std::make_shared<runtime::BeanDescription>();
  description->name = name;
  description->stream = 1;
  description->function = 3;
  description->replyBit = true;
  description->direction = runtime::BeanDirection::Out;
  description->body = runtime::ItemField::item("SVID", std::make_shared<secs::SecsFormat54>());
  auto bean = runtime::makeMessageBean<RecordingSendBean>(name, std::move(description));
  bean->init();
  bean->start();
  return bean;
}

}  // namespace corvane::bridge::test_support
