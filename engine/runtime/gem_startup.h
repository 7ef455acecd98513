// One run of the host's start-up against the equipment: establish communications, go on line,
// switch spooling off, enable or disable the model's alarms, replace the model's reports and
// event links on the equipment and enable its events, then report OPERATIONAL and ask the
// equipment who it is. Each checked step judges its reply (none, a bad status, a refused or
// undecodable acknowledge, a send error) and ends the run with the step's failure state and
// text, which the controller's connection thread retries; the other steps log a failure and go
// on. A run belongs to the connection its first message went out on: its later messages never
// open a connection of their own, and once that connection ends the run ends with the failure
// state of the step it was at, so OPERATIONAL always means that every step ran on the connection
// in use. Made and run by the controller's connection thread while it holds the configuration
// lock; every pause is a setting so tests need not wait for real time.
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

#include "engine/runtime/gem_host_beans.h"
#include "engine/secs/secs_session.h"

namespace corvane::runtime {

class CorvaneGEMController;
namespace detail {
struct CheckedStep;
}

struct GemStartupSettings {
  // After each of the two spooling messages, which are sent without waiting for their reply.
  std::chrono::milliseconds spoolingPause{1500};
};

class GemStartup {
 public:
  GemStartup(CorvaneGEMController& controller, const GemHostBeans& beans, GemStartupSettings settings)
      : controller_(controller), beans_(beans), settings_(settings) {}

  // True when the equipment was brought on line and OPERATIONAL reported; false when a step
  // failed (reported) or `token` asked to stop.
  [[nodiscard]] bool run(std::stop_token token);
  // The session the run's messages went out on; null before the first went out.
  const std::shared_ptr<secs::SecsSession>& session() const { return session_; }

 private:
  // Sends `bean`, waits and judges the reply as `step` says; false after reporting a failure.
  [[nodiscard]] bool check(const MessageBeanPtr& bean, const detail::CheckedStep& step);
  // Sends `bean` and waits without judging the reply; no reply or a send error logs `failure`.
  // False after reporting `next` when the run's connection ended.
  [[nodiscard]] bool sendIgnoringFailure(const MessageBeanPtr& bean, const char* failure, const detail::CheckedStep& next);
  void fail(const detail::CheckedStep& step, const std::string& text, bool errorLevel);
  // Whether `bean`'s last message (if it sent one) went out on the run's connection and that
  // connection is still open; the first message that goes out binds the run to its connection.
  bool onOwnLink(const MessageBeanPtr& bean);
  // Ends the run whose connection ended, with the failure of the step it could not finish.
  [[nodiscard]] bool lostLink(const detail::CheckedStep& step);
  // Both spooling messages; failures are logged and ignored.
  [[nodiscard]] bool disableSpooling(std::stop_token token);
  // Each alarm of the model as it says, or all alarms at once for a model without alarms.
  [[nodiscard]] bool enableAlarms();
  // Events and reports, only for a model with events: disable all, delete, define, unlink and
  // link the reports the equipment does not hold yet, enable the model's events.
  [[nodiscard]] bool configureEvents(std::stop_token token);
  [[nodiscard]] bool deleteReports(std::stop_token token);
  [[nodiscard]] bool enableAllEvents();
  void reportOperational();
  void askWhoItIs();

  CorvaneGEMController& controller_;
  const GemHostBeans& beans_;
  GemStartupSettings settings_;
  std::shared_ptr<secs::SecsSession> session_;
};

}  // namespace corvane::runtime
