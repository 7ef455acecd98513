/*
 * Formats console entries and writes them under one lock to the output stream and, once openLog
 * has succeeded, to the log file. A message takes the path message, messageText, print: the SML
 * text is built first, without the lock, and print then adds the time and writes the finished
 * entry.
 */
#include "tools/secs-console/console_printer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "engine/secs/sml/sml_writer.h"
#include "tools/secs-console/sml_conversion.h"

namespace corvane::console {
namespace {

std::string localTimeText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder within the current second, which strftime cannot print: 1123 ms since the epoch
  // gives 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // std::localtime shares one buffer; the printer's lock serialises its callers.
  const std::tm* local = std::localtime(&seconds);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  char withMillis[40];
  std::snprintf(withMillis, sizeof withMillis, "%.*s.%03d", static_cast<int>(length), text,
                static_cast<int>(millis));
  return withMillis;
}

}  // namespace

void ConsolePrinter::openLog(const std::filesystem::path& file) {
  const std::lock_guard lock(mutex_);
  log_.open(file, std::ios::app);
  if (!log_) throw std::runtime_error("cannot open the log file " + file.string());
}

void ConsolePrinter::print(std::string_view text) {
  const std::lock_guard lock(mutex_);
  // The time is taken under the lock, so entries are stamped in the order in which they are
  // written.
  const std::string entry = localTimeText() + " " + std::string(text) + "\n";
  out_ << entry << std::flush;
  if (log_.is_open()) log_ << entry << std::flush;
}

void ConsolePrinter::message(Direction direction, secs::SecsMsg& message) {
  // print locks mutex_, which is not recursive, so this method must not hold it here.
  print(messageText(direction, message));
}

std::string messageText(Direction direction, secs::SecsMsg& message) {
  char systemBytes[16];
  // Zero-padded to eight hex digits: 5 becomes "[00000005] ", 11 characters plus the terminator,
  // within the 16 bytes.
  std::snprintf(systemBytes, sizeof systemBytes, "[%08X] ", message.getSystemBytes());
  std::string text = (direction == Direction::Sent ? "sent " : "received ") + std::string(systemBytes);
  try {
    return text + secs::sml::writeMessage(toSml(message));
  } catch (const std::exception& error) {
    // A body that cannot be read is still shown, with the reason, never as SML it is not.
    return text + "S" + std::to_string(message.getStream()) + "F" + std::to_string(message.getFunction()) +
           (message.getReplyBit() ? " W" : "") + "\n// body not readable: " + error.what() + "\n.";
  }
}

}  // namespace corvane::console
