// S0F0, the generic message: any stream and function that the catalogue does not know, with
// the body kept as read. Owned by std::shared_ptr like every message (std::make_shared<S0F0>).
#pragma once

#include "engine/secs/secs_msg.h"

namespace corvane::secs {

class S0F0 final : public SecsMsg {
 public:
  S0F0() : SecsMsg(0, 0, false, nullptr) {}
  explicit S0F0(SecsFormatPtr body) : SecsMsg(0, 0, false, std::move(body)) {}
  S0F0(int stream, int function, bool replyBit, SecsFormatPtr body = nullptr)
      : SecsMsg(stream, function, replyBit, std::move(body)) {}

  void setStream(int stream) noexcept { setStreamNumber(stream); }
  void setFunction(int function) noexcept { setFunctionNumber(function); }
};

}  // namespace corvane::secs
