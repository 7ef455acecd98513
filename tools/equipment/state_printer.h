// The equipment's listener that makes its log readable: one line per change of either state
// machine, per host request (stream, function, the message's name and its body on one line, cut
// short) and per notice of the engine. Shared with the equipment; runs on the thread that made
// the change and only writes a line.
#pragma once

#include <string>

#include "engine/gem/equipment/equipment_listener.h"
#include "tools/equipment/equipment_log.h"

namespace corvane::equipment {

// "S1F3 W Selected Equipment Status Request <L [1] <U4 1001>>", at most about 200 characters.
std::string requestLine(secs::SecsMsg& request);

class StatePrinter final : public gem::equipment::EquipmentListener {
 public:
  explicit StatePrinter(EquipmentLog& log) : log_(log) {}

  void communicationStateChanged(gem::equipment::CommunicationState from,
                                 gem::equipment::CommunicationState to) override;
  void controlStateChanged(gem::equipment::ControlState from, gem::equipment::ControlState to) override;
  void hostRequest(const secs::SecsMsgPtr& request) override;
  void notice(const std::string& text) override;

 private:
  EquipmentLog& log_;
};

}  // namespace corvane::equipment
