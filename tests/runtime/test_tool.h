// Test fixtures of the runtime tests: the bean descriptions of a small project (S1F1/S1F2,
// S1F3/S1F4, S5F1/S5F2, S6F11/S6F12), a tool class that lists its beans, and a notifier that
// records reply statuses and waits for one with a deadline. Used from the test thread; the
// recorder is called on the library's threads too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/class_registry.h"
#include "engine/runtime/equipment_link_controller.h"
#include "engine/runtime/message_notifier.h"
#include "engine/secs/secs_format.h"
#include "tests/runtime/scripted_equipment.h"

namespace corvane::runtime::test {

inline secs::SecsFormatPtr a(std::string text) { return std::make_shared<secs::SecsFormat20>(std::move(text)); }
inline secs::SecsFormatPtr u4(std::uint32_t v) { return std::make_shared<secs::SecsFormat54>(v); }
inline secs::SecsFormatPtr b(std::uint8_t v) { return std::make_shared<secs::SecsFormat10>(v); }
inline std::shared_ptr<secs::SecsFormat00> l(std::vector<secs::SecsFormatPtr> items) {
  return std::make_shared<secs::SecsFormat00>(std::move(items));
}

// Has `equipment` accept the host's whole start-up: its name for S1F13 and S1F1 ("EQ", "1.0" and
// "2.0"), an accepting code for every other step.
inline void answerWholeStartUp(ScriptedEquipment& equipment) {
  equipment.answer(1, 13, CannedReply::reply(l({b(0), l({a("EQ"), a("1.0")})})));
  equipment.answer(1, 17, CannedReply::reply(b(0)));
  equipment.answer(2, 43, CannedReply::reply(l({})));
  equipment.answer(6, 23, CannedReply::reply(b(0)));
  equipment.answer(5, 3, CannedReply::reply(b(0)));
  equipment.answer(2, 37, CannedReply::reply(b(0)));
  equipment.answer(2, 33, CannedReply::reply(b(0)));
  equipment.answer(2, 35, CannedReply::reply(b(0)));
  equipment.answer(1, 1, CannedReply::reply(l({a("EQ"), a("2.0")})));
}

inline std::shared_ptr<BeanDescription> describe(std::string name, int stream, int function, bool w,
                                                 BeanDirection direction, std::optional<ItemField> body,
                                                 std::string responseName = "") {
  auto d = std::make_shared<BeanDescription>();
  d->name = std::move(name);
  d->stream = stream;
  d->function = function;
  d->replyBit = w;
  d->direction = direction;
  d->body = std::move(body);
  d->responseName = std::move(responseName);
  return d;
}

inline std::shared_ptr<BeanDescription> eventReport(std::string name, std::optional<std::uint32_t> ceid) {
  ItemField ceidField = ItemField::item("CEID", u4(ceid.value_or(0)), ceid.has_value());
  return describe(std::move(name), 6, 11, true, BeanDirection::In,
                  ItemField::list("S6F11", {ItemField::item("DATAID", u4(0)), ceidField,
                                            ItemField::item("RPT", l({}))}),
                  "EventReportAck");
}

inline std::shared_ptr<BeanDescription> eventReportAck() {
  return describe("EventReportAck", 6, 12, false, BeanDirection::Out, ItemField::item("ACKC6", b(0)));
}

// Records every reply status of the beans it was registered for.
class StatusRecorder : public MessageNotifier {
 public:
  void messageReceived(int32_t status, const std::shared_ptr<ORVOMessageBean>&) override {
    const std::lock_guard lock(mutex_);
    statuses_.push_back(status);
    changed_.notify_all();
  }
  bool waitFor(int32_t status) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] {
      return std::find(statuses_.begin(), statuses_.end(), status) != statuses_.end();
    });
  }
  std::vector<int32_t> statuses() const {
    const std::lock_guard lock(mutex_);
    return statuses_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> statuses_;
};

// A deployed tool whose beans the test lists.
class TestTool : public EquipmentLinkController {
 public:
  BeanList getAllMessages() override { return beans; }
  BeanList getAutoResponseMessages() override { return autoResponses; }

  MessageBeanPtr add(const std::shared_ptr<BeanDescription>& description, bool autoResponse = false) {
    auto bean = makeDescribedBean(description->name, description);
    beans.push_back(bean);
    if (autoResponse) autoResponses.push_back(bean);
    return bean;
  }

  BeanList beans;
  BeanList autoResponses;
};

inline std::string uniqueToolName() {
  static std::atomic<int> counter{0};
  return "Tool" + std::to_string(++counter);
}

}  // namespace corvane::runtime::test
