// What the controller's dispatch offers a received message to before its beans: a handler of
// the process-program messages. Called on the transport's dispatch thread that delivered the
// message; an implementation must allow calls from several links at once.
#pragma once

#include "engine/secs/secs_msg.h"

namespace corvane::runtime::recipes {

class RecipeManagerInterface {
 public:
  virtual ~RecipeManagerInterface() = default;
  // True when the manager took the message: it acted on it and, when the message asked for a
  // reply, sent one. A message it answers nothing for goes on to the beans.
  virtual bool processMessage(const secs::SecsMsgPtr& message) = 0;
};

}  // namespace corvane::runtime::recipes
