/*
 * Converts both ways between SML messages and SECS message objects, carrying stream, function, W
 * bit and body across.
 */
#include "tools/secs-console/sml_conversion.h"

#include <stdexcept>

#include "engine/secs/message_catalogue.h"
#include "engine/secs/s0f0.h"

namespace corvane::console {

secs::SecsMsgPtr toSecsMsg(const secs::sml::SmlMessage& message) {
  // S1F2 with W is refused before anything is built; S1F1 with W passes, and so does S1F2 without
  // it.
  if (message.replyBit && message.function % 2 == 0) {
    throw std::invalid_argument("S" + std::to_string(message.stream) + "F" +
                                std::to_string(message.function) +
                                " is a reply and cannot carry W: nobody answers a reply");
  }
  secs::SecsMsgPtr built;
  if (secs::message_catalogue::find(message.stream, message.function)) {
    built = secs::SecsMsg::make(message.stream, message.function, message.body);
  } else {
    built = std::make_shared<secs::S0F0>(message.stream, message.function, message.replyBit, message.body);
  }
  // make() is not given the W bit, so it is set here, after both branches.
  built->setReplyBit(message.replyBit);
  return built;
}

secs::sml::SmlMessage toSml(secs::SecsMsg& message) {
  return {message.getStream(), message.getFunction(), message.getReplyBit(), message.getDataFormats()};
}

}  // namespace corvane::console
