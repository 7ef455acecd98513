// The rolling log file with its writes gathered: the lines of a busy link (a dozen per event)
// cost one `write` per warning instead of one per line. The appender formats, counts and rolls
// exactly as log4cxx's own rolling file appender does; only the bytes wait below it, in memory,
// until one of these comes:
// - a line at WARN or above (the wire log's message lines are such lines): written at once,
//   with every line before it;
// - the flush delay since the first waiting line (the appender's own thread writes them);
// - more than kMostHeldBytes waiting;
// - a roll-over or the appender's close, which write them to the file they belong in first;
// - the process's exit, after which every line is written as it comes.
// An appender configured with ImmediateFlush=true writes each line at once, as before.
// Thread-safe: log4cxx serialises the appends, the flushing thread takes the held bytes' lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <log4cxx/rolling/rollingfileappender.h>
#include <sys/types.h>

namespace corvane::embedding {

class HeldLogBytes;

class BufferedRollingFileAppender final : public log4cxx::rolling::RollingFileAppender {
 public:
  // The class name a configuration gives to make one.
  static constexpr const char* kClassName = "BufferedRollingFileAppender";
  static constexpr std::size_t kMostHeldBytes = 64 * 1024;
  // How long a line at INFO or below may wait for the file.
  static constexpr std::chrono::milliseconds kFlushDelay{50};

  // Makes the class known to log4cxx's configurators under kClassName; idempotent.
  static void registerClass();

  BufferedRollingFileAppender();
  ~BufferedRollingFileAppender() override;

  void close() override;

  // Writes every waiting line to the file now.
  void flushHeld();

 protected:
  log4cxx::helpers::WriterPtr createWriter(log4cxx::helpers::OutputStreamPtr& os) override;
  void subAppend(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool& pool) override;

 private:
  friend class AppendersToFlushAtExit;

  std::shared_ptr<HeldLogBytes> held() const;
  void wakeFlusher();
  void flushLoop(std::stop_token stop);
  void stopFlusher();
  // From the process's exit on: no more holding, no thread.
  void stopHolding();

  mutable std::mutex heldMutex_;
  std::shared_ptr<HeldLogBytes> held_;  // the current file's; replaced at each roll-over

  std::atomic<bool> holding_{true};
  std::atomic<bool> waiting_{false};  // lines wait for the flushing thread
  std::mutex flusherMutex_;
  std::condition_variable_any flusherWake_;
  bool flusherParked_ = false;
  std::jthread flusher_;
  pid_t flusherProcess_ = 0;  // the process that started the thread
};

}  // namespace corvane::embedding
