/*
 * Plays events and alarms on the equipment from two threads of their own. The event thread picks a
 * number, waits until the host or the spool can take the event, sets the generated variables to
 * that number and sends. Replies come back through a ReplyCounter into the shared Replies record,
 * whose mutex guards the counts and whose condition variable wakes the event thread. HostWatch
 * listens to the equipment and tells the event thread whether it may send. The alarm thread runs
 * on a plain period and needs no replies.
 */
#include "tools/equipment/scenario_player.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "tools/equipment/generated_values.h"

namespace corvane::equipment {
namespace {

using namespace std::chrono_literals;
using gem::equipment::SendOutcome;

// How often a waiting scenario looks again whether the host lets it go on.
constexpr auto kRetry = 20ms;

class ReplyCounter final : public secs::MessageResponseInterface {
 public:
  explicit ReplyCounter(std::function<void(secs::TransactionStatus)> done) : done_(std::move(done)) {}
  bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr&, const secs::SecsMsgPtr&) override {
    done_(status);
    return true;
  }

 private:
  std::function<void(secs::TransactionStatus)> done_;
};

}  // namespace

std::optional<std::string> scenarioFault(const Scenario& scenario, const gem::equipment::EquipmentModel& model) {
  for (const auto ceid : scenario.events) {
    if (!model.event(ceid)) return "--event " + std::to_string(ceid) + ": the model has no such event";
  }
  for (const auto alid : scenario.alarms) {
    if (!model.alarm(alid)) return "--alarm " + std::to_string(alid) + ": the model has no such alarm";
  }
  return std::nullopt;
}

class ScenarioPlayer::HostWatch final : public gem::equipment::EquipmentListener {
 public:
  void communicationStateChanged(gem::equipment::CommunicationState, gem::equipment::CommunicationState to) override {
    if (to != gem::equipment::CommunicationState::COMMUNICATING) enabled = false;
  }
  void hostRequest(const secs::SecsMsgPtr& request) override {
    if (request->getStream() == 2 && request->getFunction() == 37) enabled = true;
  }

  // Atomic because the listener calls write it while the event thread reads it.
  std::atomic<bool> enabled = false;
};

ScenarioPlayer::ScenarioPlayer(std::shared_ptr<gem::equipment::GemEquipment> equipment, Scenario scenario,
                               const ToolModel& model, EquipmentLog& log)
    : equipment_(std::move(equipment)), scenario_(std::move(scenario)), log_(log), watch_(std::make_shared<HostWatch>()) {
  equipment_->addListener(watch_);
  for (const auto& variable : model.equipment.variables()) {
    // A variable with a given or a default value keeps it. The list comes from the tool model and
    // not from the equipment's, so variables prepareEquipment() adds to the latter are not
    // generated.
    if (!model.givenValues.contains(variable.id) && !variable.defaultValue) {
      generated_.push_back({variable.id, {variable.name, variable.valueType}});
    }
  }
}

// The threads are stopped before the watch is taken off, as the event thread reads it; the
// equipment is shared and can outlive the player.
ScenarioPlayer::~ScenarioPlayer() {
  stop();
  equipment_->removeListener(watch_.get());
}

void ScenarioPlayer::start() {
  // playEvents() takes a number modulo the count of events, so it must not run with an empty list.
  if (!scenario_.events.empty()) {
    events_.start("Scenario Events", [this](std::stop_token token) { playEvents(token); });
  }
  if (!scenario_.alarms.empty()) {
    alarms_.start("Scenario Alarms", [this](std::stop_token token) { playAlarms(token); });
  }
}

void ScenarioPlayer::stop() {
  events_.stop();
  alarms_.stop();
}

void ScenarioPlayer::setGeneratedValues(std::uint64_t sequence) {
  for (const auto& [vid, variable] : generated_) {
    equipment_->setValue(vid, generatedValue(variable.first, variable.second, sequence));
  }
}

bool ScenarioPlayer::onLine() const {
  return equipment_->communications().isCommunicating() && equipment_->online().getOnline();
}

bool ScenarioPlayer::armed() const { return watch_->enabled; }

bool ScenarioPlayer::spooling() const {
  const auto spool = equipment_->spool();
  return spool && spool->isActive();
}

bool ScenarioPlayer::pause(const std::stop_token& token, std::chrono::milliseconds period) {
  std::unique_lock lock(replies_->mutex);
  // The predicate is constantly false, so a reply's notification does not end the pause early;
  // only the period or a stop does, and a stop takes effect at once.
  return !replies_->changed.wait_for(lock, token, period, [] { return false; }) && !token.stop_requested();
}

void ScenarioPlayer::playEvents(std::stop_token token) {
  // At a period one event is in flight at a time, so a slow host never piles them up.
  const std::size_t window = scenario_.window.value_or(1);
  const auto& events = scenario_.events;
  std::uint64_t numbered = 0;  // the numbers given out so far, 1 to `numbered`
  std::uint64_t resent = 0;
  std::chrono::steady_clock::time_point firstSent;
  bool waitingShown = false;
  const bool endless = scenario_.count == 0;
  while (!token.stop_requested()) {
    std::uint64_t number = 0;
    {
      std::unique_lock lock(replies_->mutex);
      if (!endless && replies_->acknowledged >= scenario_.count) break;
      // Every number is out: wait for the last replies, or for one that must go again.
      if (!endless && numbered >= scenario_.count && replies_->again.empty()) {
        // Wakes at once for a number that must go again. A last acknowledgement does not satisfy
        // the predicate, so the loop notices it when the 20 ms are over.
        replies_->changed.wait_for(lock, token, kRetry, [&] { return !replies_->again.empty(); });
        continue;
      }
      replies_->changed.wait(lock, token, [&] { return replies_->open < window; });
      if (token.stop_requested()) break;
      // The smallest failed number goes before any new one: with 1 to 4 out and 2 failed, the next
      // is 2, then 5.
      number = replies_->again.empty() ? numbered + 1 : *replies_->again.begin();
    }
    // Numbers start at 1, so with events 7501 and 7502 number 3 is 7501 again, and a number sent
    // again keeps its event.
    const std::int64_t ceid = events[(number - 1) % events.size()];
    if (!spooling() && (!armed() || !onLine())) {
      if (!pause(token, kRetry)) break;
      continue;
    }
    setGeneratedValues(number);
    // The callback holds its own share of the replies, so one that arrives after the player is
    // gone still finds them. The log is only referenced and has to outlive it.
    auto counter = std::make_shared<ReplyCounter>([replies = replies_, ceid, number,
                                                   &log = log_](secs::TransactionStatus status) {
      const bool delivered = status == secs::TransactionStatus::NO_ERROR || status == secs::TransactionStatus::SPOOLED;
      {
        const std::lock_guard lock(replies->mutex);
        --replies->open;
        if (delivered) {
          ++replies->acknowledged;
        } else {
          replies->again.insert(number);
        }
      }
      replies->changed.notify_all();
      if (!delivered) {
        log.line("scenario", "event " + std::to_string(ceid) + " #" + std::to_string(number) +
                                 " not acknowledged (" + std::string(secs::to_string(status)) + "): sent again later");
      }
    });
    {
      // Counted before the send, because the reply may arrive on another thread before the call
      // returns, and taking 1 from an unsigned 0 would wrap.
      const std::lock_guard lock(replies_->mutex);
      ++replies_->open;
    }
    const auto result = equipment_->sendCollectionEvent(ceid, counter);
    // A refused send gives its place back and uses up no number. The reason is logged once until a
    // send succeeds again, not every 20 ms.
    if (!result) {
      {
        const std::lock_guard lock(replies_->mutex);
        --replies_->open;
      }
      if (!waitingShown) {
        log_.line("scenario", "event " + std::to_string(ceid) + " waits: " + std::string(to_string(result.outcome)) +
                                  (result.detail.empty() ? "" : " (" + result.detail + ")"));
        waitingShown = true;
      }
      if (!pause(token, kRetry)) break;
      continue;
    }
    waitingShown = false;
    if (result.outcome == gem::equipment::SendOutcome::SPOOLED) {
      log_.line("scenario", "event " + std::to_string(ceid) + " #" + std::to_string(number) + " spooled");
    }
    {
      const std::lock_guard lock(replies_->mutex);
      if (replies_->again.erase(number) > 0) {
        ++resent;
      } else if (numbered++ == 0) {
        firstSent = std::chrono::steady_clock::now();
      }
    }
    if (!scenario_.window && !pause(token, scenario_.period)) break;
  }
  // Timed from the first accepted event; 50 acknowledged in 2 s read as 25 a second.
  const double seconds =
      numbered == 0 ? 0.0 : std::chrono::duration<double>(std::chrono::steady_clock::now() - firstSent).count();
  const std::lock_guard lock(replies_->mutex);
  char rate[64];
  std::snprintf(rate, sizeof rate, " in %.3f s (%.0f a second)", seconds,
                seconds > 0 ? static_cast<double>(replies_->acknowledged) / seconds : 0.0);
  log_.line("scenario", std::to_string(numbered) + " events sent, " + std::to_string(replies_->acknowledged) +
                            " acknowledged" + rate + ", " + std::to_string(resent) + " sent again");
}

void ScenarioPlayer::playAlarms(std::stop_token token) {
  // The first round, one period after the start, sets the alarms and the next clears them. A round
  // skipped off line leaves the direction unchanged.
  bool set = true;
  while (pause(token, scenario_.alarmPeriod)) {
    if (!onLine()) continue;
    for (const auto alid : scenario_.alarms) {
      const auto result = equipment_->setAlarm(alid, set);
      log_.line("scenario", "alarm " + std::to_string(alid) + (set ? " set" : " cleared") +
                                (result ? "" : ": " + std::string(to_string(result.outcome))));
    }
    set = !set;
  }
}

}  // namespace corvane::equipment
