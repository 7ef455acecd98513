// ORVOLogger is a wire logger that writes to data sources, so that the wire log can also be
// topics: "{name}.inMsg" and "{name}.outMsg" get each message's text form, "{name}.inBytes" and
// "{name}.outBytes" each byte block in hex, "{name}.events" each SECS event, every text after
// the local time ("2024-03-05 14:07:09.042  "). The five data sources belong to the component
// given at creation, whose outputs they become only when it adds them. ORVO loggers are kept in
// a process-wide registry by trimmed, lower-cased name.
//
// Shared (std::shared_ptr) by the registry and the multi-loggers it joins. Called on the link's
// read and sending threads and on any thread that posts an event; the display flags are atomic.
// Failures are printed on the error stream and go no further.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/dataflow/data_source.h"
#include "engine/dataflow/simple_data_source.h"
#include "engine/runtime/logging/described_logger.h"

namespace corvane::runtime {

class ORVOLogger final : public DescribedLogger, public std::enable_shared_from_this<ORVOLogger> {
 public:
  using Output = std::shared_ptr<dataflow::DataSource::Writable>;

  // Makes the logger and its data sources (owned by `owner`) and registers it, replacing a
  // logger of the same name. When the data sources cannot be made, "Logger couldn't create
  // logger servers" goes to standard output and the logger has none.
  static std::shared_ptr<ORVOLogger> create(const std::string& name,
                                            const std::shared_ptr<dataflow::SimpleDataSource>& owner);
  // By trimmed, lower-cased name; null when none is registered.
  static std::shared_ptr<ORVOLogger> getLogger(const std::string& name);
  // Unregisters the logger and stops and destroys its data sources.
  static void removeLogger(const std::string& name);

  explicit ORVOLogger(std::string name);

  const std::string& getLoggerName() const { return loggerName_; }
  // Null when the data sources could not be made.
  Output getInMsg() const { return inMsg_; }
  Output getInBytes() const { return inBytes_; }
  Output getOutMsg() const { return outMsg_; }
  Output getOutBytes() const { return outBytes_; }
  Output getEvents() const { return events_; }

  void received(const secs::SecsMsgPtr& message) override;
  void received(std::span<const std::uint8_t> bytes) override;
  void sent(const secs::SecsMsgPtr& message) override;
  void sent(std::span<const std::uint8_t> bytes) override;
  void secsEvent(const secs::SecsEvent& event) override;
  void setDisplayMessages(bool on) override { displayMessages_.store(on); }
  void setDisplayBytes(bool on) override { displayBytes_.store(on); }
  // Subscribes to every SECS event, whatever the flag.
  void setDisplayEvents(bool on) override;

  // "ORVOLogger for {loggerName}".
  std::string toString() const override;

 private:
  void makeOutputs(const std::shared_ptr<dataflow::SimpleDataSource>& owner);
  void stopOutputs();
  static std::string messageText(secs::SecsMsg& message);

  const std::string loggerName_;
  Output inMsg_, inBytes_, outMsg_, outBytes_, events_;
  std::atomic<bool> displayMessages_{true};
  std::atomic<bool> displayBytes_{false};
};

}  // namespace corvane::runtime
