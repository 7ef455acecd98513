// The equipment side's check of a received host command (S2F41, or S2F49 in its enhanced form)
// against the command a bean expects, and the acknowledge that reports what was wrong: HCACK 1
// when the command is another one, HCACK 3 with a CPNAME/CPACK pair for each parameter that is
// not expected (CPACK 1) and for each expected parameter that is missing (CPACK 4). A host
// controller never receives host commands; only equipment-side controllers use this. Pure
// functions; any thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/secs/secs_format_interface.h"
#include "engine/secs/secs_msg.h"

namespace corvane::runtime {

struct HostCommandVerdict {
  static constexpr std::int32_t COMMAND_DOES_NOT_EXIST = 1;
  static constexpr std::int32_t PARAMETER_INVALID = 3;
  static constexpr std::uint8_t NAME_NOT_EXPECTED = 1;
  static constexpr std::uint8_t NAME_MISSING = 4;

  std::int32_t hcack = 0;
  // Parameter name and its acknowledge code; filled only with HCACK 3.
  std::vector<std::pair<secs::SecsFormatPtr, std::uint8_t>> errors;
};

// Why `received` (a body of `function` 41 or 49) is not the command `expected` built from the
// bean's fields. Called only once the bean found that it does not match.
HostCommandVerdict checkHostCommand(int function, const secs::SecsFormat& expected,
                                    const secs::SecsFormatPtr& received);

// The acknowledge of a host command: S2F42 (or S2F50 for function 49) L(HCACK, L(L(CPNAME,
// CPACK) ...)), answering `primary`.
secs::SecsMsgPtr buildHostCommandReply(const HostCommandVerdict& verdict, const secs::SecsMsgPtr& primary);

}  // namespace corvane::runtime
