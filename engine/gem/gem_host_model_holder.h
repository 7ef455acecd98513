// The one current GEM host model of a controller, shared by the threads that use it: the
// start-up on the connection thread, the decoders on the receiving threads, characterization and
// the application's model calls. One lock guards the model: every access runs under it, a
// replacement swaps the whole model at once, and a reader never sees a model or list halfway
// through a change. The holder starts with a default model. Any thread may call it; the
// functions given to read and update run under the lock and must not call back into the holder.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "engine/gem/gem_host_model.h"

namespace corvane::gem {

class GemHostModelHolder {
 public:
  // A copy of the current model.
  GemHostModel snapshot() const;

  // `read(model)` on the current model, under the lock; answers what it answers.
  template <class Read>
  decltype(auto) read(Read&& read) const {
    std::scoped_lock lock(mutex_);
    return std::forward<Read>(read)(std::as_const(model_));
  }
  // The same, also telling the generation of the model read: it changes with every update and
  // install, so a reading made at one generation holds as long as the generation does.
  template <class Read>
  decltype(auto) read(Read&& read, std::uint64_t& generation) const {
    std::scoped_lock lock(mutex_);
    generation = generation_;
    return std::forward<Read>(read)(std::as_const(model_));
  }
  std::uint64_t generation() const {
    std::scoped_lock lock(mutex_);
    return generation_;
  }

  // `change(model)` on the current model, under the lock: how items change in place
  // (characterization, received values, learnt id formats).
  template <class Change>
  decltype(auto) update(Change&& change) {
    std::scoped_lock lock(mutex_);
    ++generation_;
    return std::forward<Change>(change)(model_);
  }

  // Makes `model` current and answers the one it replaces. An installed model has its
  // variable, trace, alarm, event and report lists (empty when it had none), and every
  // variable holds an empty value of its value type until its first value arrives.
  GemHostModel install(GemHostModel model);

  // The current model in its JSON form; throws GemModelJsonError when it cannot be written.
  std::string toJSON() const;

 private:
  mutable std::mutex mutex_;
  GemHostModel model_;
  std::uint64_t generation_ = 0;
};

}  // namespace corvane::gem
