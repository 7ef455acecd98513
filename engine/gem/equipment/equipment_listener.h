// What a program hears from its equipment: every change of the two state machines and every
// request the host sends. Listeners are shared (std::shared_ptr) with the equipment and run on
// the thread that made the change (a link's read thread, the establish-communications thread or
// the program's own): they must not block for long and must not call back into a state change.
#pragma once

#include <memory>
#include <string>

#include "engine/gem/equipment/equipment_states.h"
#include "engine/secs/secs_msg.h"

namespace corvane::gem::equipment {

class EquipmentListener {
 public:
  virtual ~EquipmentListener() = default;
  virtual void communicationStateChanged(CommunicationState /*from*/, CommunicationState /*to*/) {}
  virtual void controlStateChanged(ControlState /*from*/, ControlState /*to*/) {}
  // Every primary the host sent, before the state machines judge it.
  virtual void hostRequest(const secs::SecsMsgPtr& /*request*/) {}
  // A line worth showing a person that fits none of the above (spooling switched on, a trace
  // started, a constant changed by the host).
  virtual void notice(const std::string& /*text*/) {}
};

using EquipmentListenerPtr = std::shared_ptr<EquipmentListener>;

}  // namespace corvane::gem::equipment
