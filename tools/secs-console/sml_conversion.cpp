#include "tools/secs-console/sml_conversion.h"

#include <stdexcept>
#include <vector>

#include "engine/secs/message_catalogue.h"
#include "engine/secs/s0f0.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_format_text.h"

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

std::optional<std::string> nonAsciiWarning(const secs::SecsFormat& body) {
  // Walked with a list of its own: a body nests as deep as the reader allowed.
  std::vector<const secs::SecsFormat*> pending{&body};
  while (!pending.empty()) {
    const auto* item = pending.back();
    pending.pop_back();
    if (const auto* list = dynamic_cast<const secs::SecsFormat00*>(item)) {
      for (std::size_t i = list->size(); i-- > 0;) pending.push_back(list->elementAt(i).get());
      continue;
    }
    const auto* ascii = dynamic_cast<const secs::SecsFormat20*>(item);
    if (!ascii) continue;
    const std::string& text = ascii->value();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) < 0x80) continue;
      return "warning: an <A> text holds a byte outside ASCII at offset " + std::to_string(i) +
             "; equipment may refuse it (two-byte text goes in <W>, JIS-8 in <J>)";
    }
  }
  return std::nullopt;
}

}  // namespace corvane::console
