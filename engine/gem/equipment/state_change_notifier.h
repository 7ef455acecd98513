// The veto on a state change: a notifier is offered each change of a state machine before it
// happens and may refuse it by throwing DeclinedStateChangeException, and the state then stays
// as it was. Notifiers are shared with the machine and run on the thread that proposes the
// change, outside the machine's lock; they must not propose a change themselves.
#pragma once

#include <memory>
#include <stdexcept>

namespace corvane::gem::equipment {

class DeclinedStateChangeException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class State>
class StateChangeNotifier {
 public:
  virtual ~StateChangeNotifier() = default;
  virtual void changeStateProposed(State oldState, State newState) = 0;
};

template <class State>
using StateChangeNotifierPtr = std::shared_ptr<StateChangeNotifier<State>>;

}  // namespace corvane::gem::equipment
