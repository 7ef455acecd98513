// The equipment's answer to the host's remote commands (S2F41): the HCACK of each command from a
// table (the model file's, with the command line's over it), 1 ("no such command") for any
// other. The equipment runs nothing: it only answers, and says so on its log. A further message
// handler of the equipment; the table is fixed at construction, so any thread may use it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/secs/message_handler.h"
#include "engine/secs/secs_msg.h"
#include "tools/equipment/equipment_log.h"

namespace corvane::equipment {

inline constexpr std::uint8_t kNoSuchCommand = 1;

// The command of an S2F41 body (L [2] RCMD L [n] of L [2] CPNAME CPVAL), absent for a body of
// another shape.
std::optional<std::string> remoteCommandOf(const secs::SecsFormatPtr& body);

class RemoteCommandHandler final : public secs::MessageHandler {
 public:
  RemoteCommandHandler(std::map<std::string, std::uint8_t> table, EquipmentLog& log);

  const secs::MessageHandlerTable& operations() const override { return operations_; }
  std::string name() const override { return "RemoteCommands"; }

  std::uint8_t hcackFor(std::string_view command) const;

 private:
  bool answer(const secs::SecsMsgPtr& request);

  std::map<std::string, std::uint8_t, std::less<>> table_;
  EquipmentLog& log_;
  secs::MessageHandlerTable operations_;
};

}  // namespace corvane::equipment
