/*
 * Formats events as text and passes them to a handler. Both post methods end in the handler's
 * post, and postSecsEvent fills a new event before using the default one.
 */
#include "engine/secs/secs_event.h"

#include "engine/secs/secs_event_handler.h"

namespace corvane::secs {

std::string SecsEvent::toString() const {
  std::string text = "Event " + std::to_string(id) + "  (" + name + ")";
  // An event without a description stays on one line, as in "Event 10002  (name) : Source (port)".
  if (description.empty()) return text + " : Source (" + sourceText + ")";
  return text + "  : Source (" + sourceText + ") \n" + description;
}

void SecsEvent::post() const { SecsEventHandler::defaultHandler().post(*this); }

void SecsEvent::post(SecsEventHandler& handler) const { handler.post(*this); }

void postSecsEvent(const void* source, std::string sourceText, std::int32_t id, std::string name,
                   std::any userObject, std::int32_t subId) {
  SecsEvent event;
  event.source = source;
  event.sourceText = std::move(sourceText);
  event.id = id;
  event.subId = subId;
  event.name = std::move(name);
  event.userObject = std::move(userObject);
  // Level and description keep their defaults; a poster that needs them must fill a SecsEvent
  // itself.
  event.post();
}

}  // namespace corvane::secs
