#include "engine/embedding/buffered_rolling_file_appender.h"

#include <log4cxx/helpers/bytebuffer.h>
#include <log4cxx/helpers/class.h>
#include <log4cxx/helpers/classregistration.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/helpers/outputstream.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/helpers/writer.h>
#include <log4cxx/level.h>
#include <log4cxx/spi/loggingevent.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/log_line.h"
#include "engine/common/platform.h"

namespace corvane::embedding {

using log4cxx::helpers::ByteBuffer;
using log4cxx::helpers::Pool;

// The bytes of one log file that wait for it, between the appender's encoding (which counts
// them for the roll-over) and the file.
class HeldLogBytes final : public log4cxx::helpers::OutputStream {
 public:
  explicit HeldLogBytes(log4cxx::helpers::OutputStreamPtr file) : file_(std::move(file)) {
    bytes_.reserve(BufferedRollingFileAppender::kMostHeldBytes);
  }

  void write(ByteBuffer& buffer, Pool& pool) override {
    append(std::string_view(buffer.current(), buffer.remaining()), pool);
    buffer.position(buffer.limit());
  }

  void append(std::string_view bytes, Pool& pool) {
    const std::lock_guard lock(mutex_);
    bytes_ += bytes;
    if (bytes_.size() > BufferedRollingFileAppender::kMostHeldBytes) writeOut(pool);
  }

  void flush(Pool& pool) override {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    writeOut(pool);
    file_->flush(pool);
  }

  void close(Pool& pool) override {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    try {
      writeOut(pool);
    } catch (...) {
      file_->close(pool);
      throw;
    }
    file_->close(pool);
  }

 private:
  // A failed write loses what it held, as a failed write of one line did: nothing grows.
  void writeOut(Pool& pool) {
    if (bytes_.empty()) return;
    ByteBuffer buffer(bytes_.data(), bytes_.size());
    try {
      while (buffer.remaining() > 0) file_->write(buffer, pool);
    } catch (...) {
      bytes_.clear();
      throw;
    }
    bytes_.clear();
  }

  std::mutex mutex_;
  const log4cxx::helpers::OutputStreamPtr file_;
  std::string bytes_;
  bool closed_ = false;
};

// The appender's writer: a line in plain ASCII is its own encoding in the default and the UTF-8
// encodings, so its bytes go to the file as they are, counted for the roll-over; any other line
// goes through log4cxx's encoder.
class HeldLogWriter final : public log4cxx::helpers::Writer {
 public:
  HeldLogWriter(BufferedRollingFileAppender& appender, std::shared_ptr<HeldLogBytes> bytes,
                log4cxx::helpers::WriterPtr encoding, bool asciiIsItself)
      : appender_(appender), bytes_(std::move(bytes)), encoding_(std::move(encoding)), asciiIsItself_(asciiIsItself) {}

  void write(const log4cxx::LogString& text, Pool& pool) override {
    if (!asciiIsItself_ || !common::isPlainAscii(text)) {
      encoding_->write(text, pool);
      return;
    }
    bytes_->append(text, pool);
    appender_.incrementFileLength(text.size());
  }
  void flush(Pool& pool) override { encoding_->flush(pool); }
  void close(Pool& pool) override { encoding_->close(pool); }

 private:
  BufferedRollingFileAppender& appender_;
  const std::shared_ptr<HeldLogBytes> bytes_;
  const log4cxx::helpers::WriterPtr encoding_;  // onto the same held bytes
  const bool asciiIsItself_;
};

bool asciiIsItsOwnEncoding(const log4cxx::LogString& encoding) {
  std::string name;
  for (const char c : encoding) {
    if (c != '-' && c != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name.empty() || name == "UTF8";
}

// The appenders whose waiting lines the process's exit writes. Registered with the first
// appender, before any link's thread starts, so it runs after the exit has waited for those
// threads; never destroyed, as a thread still ending may append after it ran.
class AppendersToFlushAtExit {
 public:
  static AppendersToFlushAtExit& instance() {
    static AppendersToFlushAtExit* const appenders = [] {
      auto* made = new AppendersToFlushAtExit;
      std::atexit([] { AppendersToFlushAtExit::instance().stopHoldingAll(); });
      return made;
    }();
    return *appenders;
  }

  void add(BufferedRollingFileAppender* appender) {
    const std::lock_guard lock(mutex_);
    appenders_.push_back(appender);
  }
  void remove(BufferedRollingFileAppender* appender) {
    const std::lock_guard lock(mutex_);
    std::erase(appenders_, appender);
  }

 private:
  void stopHoldingAll() {
    const std::lock_guard lock(mutex_);
    for (auto* appender : appenders_) appender->stopHolding();
  }

  std::mutex mutex_;
  std::vector<BufferedRollingFileAppender*> appenders_;
};

namespace {

class BufferedRollingFileAppenderClass final : public log4cxx::helpers::Class {
 public:
  log4cxx::LogString getName() const override { return BufferedRollingFileAppender::kClassName; }
  log4cxx::helpers::Object* newInstance() const override { return new BufferedRollingFileAppender(); }
};

const log4cxx::helpers::Class& bufferedRollingFileAppenderClass() {
  static const BufferedRollingFileAppenderClass theClass;
  return theClass;
}

}  // namespace

void BufferedRollingFileAppender::registerClass() {
  static const log4cxx::helpers::ClassRegistration registration(&bufferedRollingFileAppenderClass);
}

BufferedRollingFileAppender::BufferedRollingFileAppender() {
  // The held bytes are flushed by the rules above; a configuration may still ask for each line.
  setImmediateFlush(false);
  AppendersToFlushAtExit::instance().add(this);
}

BufferedRollingFileAppender::~BufferedRollingFileAppender() {
  AppendersToFlushAtExit::instance().remove(this);
  stopFlusher();
}

void BufferedRollingFileAppender::close() {
  holding_ = false;
  stopFlusher();
  RollingFileAppender::close();  // writes what waits, then closes the file
}

void BufferedRollingFileAppender::flushHeld() {
  const auto bytes = held();
  if (!bytes) return;
  try {
    Pool pool;
    bytes->flush(pool);
  } catch (const std::exception& failure) {
    log4cxx::helpers::LogLog::error("Could not write the log file " + getFile(), failure);
  }
}

log4cxx::helpers::WriterPtr BufferedRollingFileAppender::createWriter(log4cxx::helpers::OutputStreamPtr& os) {
  auto bytes = std::make_shared<HeldLogBytes>(os);
  {
    const std::lock_guard lock(heldMutex_);
    held_ = bytes;
  }
  log4cxx::helpers::OutputStreamPtr held = bytes;
  return std::make_shared<HeldLogWriter>(*this, std::move(bytes), RollingFileAppender::createWriter(held),
                                         asciiIsItsOwnEncoding(getEncoding()));
}

void BufferedRollingFileAppender::subAppend(const log4cxx::spi::LoggingEventPtr& event, Pool& pool) {
  RollingFileAppender::subAppend(event, pool);
  // Read after the line went in: once the exit stopped holding, this line writes itself.
  if (!holding_ || event->getLevel()->isGreaterOrEqual(log4cxx::Level::getWarn())) {
    if (const auto bytes = held()) bytes->flush(pool);
    return;
  }
  wakeFlusher();
}

std::shared_ptr<HeldLogBytes> BufferedRollingFileAppender::held() const {
  const std::lock_guard lock(heldMutex_);
  return held_;
}

void BufferedRollingFileAppender::wakeFlusher() {
  if (waiting_.exchange(true)) return;  // the thread has them in its delay already
  const std::lock_guard lock(flusherMutex_);
  if (!holding_) return;
  if (!flusher_.joinable()) {
    flusher_ = std::jthread([this](std::stop_token stop) { flushLoop(stop); });
    flusherProcess_ = ::getpid();
  } else if (flusherParked_) {
    flusherWake_.notify_one();
  }
}

void BufferedRollingFileAppender::flushLoop(std::stop_token stop) {
  platform::setCurrentThreadName("LogFileFlush");
  std::unique_lock lock(flusherMutex_);
  while (!stop.stop_requested()) {
    if (!waiting_.exchange(false)) {
      // Parked while nothing waits, so an idle log costs no wake-ups.
      flusherParked_ = true;
      flusherWake_.wait(lock, stop, [this] { return waiting_.load(); });
      flusherParked_ = false;
      continue;
    }
    flusherWake_.wait_for(lock, stop, kFlushDelay, [] { return false; });
    lock.unlock();
    flushHeld();
    lock.lock();
  }
}

void BufferedRollingFileAppender::stopFlusher() {
  std::jthread flusher;
  const std::lock_guard lock(flusherMutex_);
  flusher = std::move(flusher_);
  // A child of a fork has the thread's handle but not the thread: nothing to join there.
  if (flusher.joinable() && flusherProcess_ != ::getpid()) flusher.detach();
  // Leaving, it is stopped and joined, outside the lock the thread takes.
}

void BufferedRollingFileAppender::stopHolding() {
  holding_ = false;
  stopFlusher();
  flushHeld();
}

}  // namespace corvane::embedding
