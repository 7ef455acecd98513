// The veto on a state change: a notifier is offered each change of a state machine before it
// happens and may refuse it by throwing DeclinedStateChangeException, and the state then stays
// as it was. Notifiers are shared with the machine and run on the thread that proposes the
// change, outside the machine's lock; they must not propose a change themselves.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// Offers the change to each notifier in turn; the first refusal's reason, or none when all agree.
template <class State>
std::optional<std::string> refusalOf(const std::vector<StateChangeNotifierPtr<State>>& notifiers, State oldState,
                                     State newState) {
  for (const auto& notifier : notifiers) {
    try {
      notifier->changeStateProposed(oldState, newState);
    } catch (const DeclinedStateChangeException& refusal) {
      return refusal.what();
    }
  }
  return std::nullopt;
}

}  // namespace corvane::gem::equipment
