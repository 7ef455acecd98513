// Characterization: builds the GEM host model of an equipment the host knows nothing about by
// asking it for its status variables, data variables and constants (with a value of each for
// its format), its alarms and their enable states, its collection events and the reports each
// one carries. The equipment is only asked: its alarm and event enable states are the same
// afterwards (where the event list must be read from "EventsEnabled", all events are enabled
// for a moment and then put back as they were).
//
// A request the equipment answers with S9, F0 or not at all leaves that kind empty and the
// procedure goes on; replies are decoded on the calling thread, so the answer is complete when
// the call returns. Generated names depend only on the equipment's answers. The caller holds the
// controller's start-up off for the duration; the model is built apart and only installed by
// the caller.
#pragma once

#include <cstddef>

#include "engine/characterization/characterization_replies.h"
#include "engine/gem/gem_host_model.h"
#include "engine/runtime/corvane_gem_controller.h"

namespace corvane::characterization {

struct Characterized {
  gem::GemHostModel model;
  // The requests the procedure sent.
  std::size_t roundTrips = 0;
};

class Characterize {
 public:
  // The model found behind the controller's active link. Throws CharacterizationError when the
  // link is lost, a reply is not the list it must be, or the found items cannot form one model
  // (an empty name, two names that differ only in case).
  static Characterized characterize(runtime::CorvaneGEMController& controller);
};

// Makes `controller.characterize()` run this procedure.
void installCharacterizer(runtime::CorvaneGEMController& controller);

}  // namespace corvane::characterization
