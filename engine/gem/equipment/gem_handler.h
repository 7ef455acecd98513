// The equipment's GEM message server: answers the host's requests from the equipment's model
// (identity, status and data variables, reports and their links, events, alarms, the clock,
// multi-block grants, limits) and builds the equipment's event reports (S6F11) and alarm
// reports (S5F1). A request whose body has the wrong structure is answered S9F7; messages it
// does not serve are left to the next handler and, unhandled, to the session's S9F3/S9F5.
// ECHandler adds the equipment constants (S2F13, S2F15 with its range checks, S2F29); it is the
// server GemEquipment creates. Shared with the link's sessions; operations run on the read
// thread; the model guards itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/secs/message_handler.h"
#include "engine/secs/secs_format_interface.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem::equipment {

class GemEquipment;
class EquipmentModel;

class GemHandler : public secs::MessageHandler {
 public:
  explicit GemHandler(std::weak_ptr<GemEquipment> owner);

  const secs::MessageHandlerTable& operations() const override { return table_; }
  std::string name() const override { return "GemHandler"; }

  // An item of the format number holding `value` (see itemOfFormat); used by the host too.
  static secs::SecsFormatPtr getSecsFormat(std::int64_t value, std::int32_t formatNumber);

  // The body of an S6F11 for the event (DATAID, CEID, its linked reports with their values),
  // null when the model has no such event.
  secs::SecsFormatPtr eventReportBody(std::int64_t ceid, bool annotated = false) const;
  // The body of an S5F1 for the alarm (ALCD with bit 8 as `set`, ALID, ALTX), null when unknown.
  secs::SecsFormatPtr alarmReportBody(std::int64_t alid, bool set) const;
  // The equipment's clock as S2F18 gives it: the system clock moved by the host's S2F31.
  std::chrono::system_clock::time_point now() const;

 protected:
  // The answer to a request; null when the request is taken without an answer.
  using Server = secs::SecsMsgPtr (GemHandler::*)(const secs::SecsMsgPtr& request);
  // Registers a server for a stream and function; a body that does not fit is answered S9F7.
  void serve(int stream, int function, Server server);
  std::shared_ptr<GemEquipment> owner() const { return owner_.lock(); }
  EquipmentModel& model() const;

 private:
  secs::SecsMsgPtr s1f1(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s1f3(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s1f11(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s1f21(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s1f23(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f17(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f31(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f33(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f35(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f37(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f39(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f23(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f43(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s6f23(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f45(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f47(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s5f3(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s5f5(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s5f7(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s6f5(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s6f15(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s6f17(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s6f19(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s6f21(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr eventReport(const secs::SecsMsgPtr& request, bool annotated);
  secs::SecsMsgPtr reportValues(const secs::SecsMsgPtr& request, bool annotated);

  std::weak_ptr<GemEquipment> owner_;
  secs::MessageHandlerTable table_;
  mutable std::mutex clockMutex_;
  std::chrono::system_clock::duration clockOffset_{};
};

class ECHandler final : public GemHandler {
 public:
  explicit ECHandler(std::weak_ptr<GemEquipment> owner);
  std::string name() const override { return "ECHandler"; }

 private:
  secs::SecsMsgPtr s2f13(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f15(const secs::SecsMsgPtr& request);
  secs::SecsMsgPtr s2f29(const secs::SecsMsgPtr& request);
};

}  // namespace corvane::gem::equipment
