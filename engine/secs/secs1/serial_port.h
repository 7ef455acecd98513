// A serial line opened by device name (for example /dev/ttyS0 or /dev/ttyUSB0) at a baud rate,
// 8 data bits, no parity, 1 stop bit, no flow control, raw. Every read waits at most its time-out;
// interrupt() wakes a blocked reader from any thread. One reader thread; writes are serialised by
// the caller. The descriptor is close-on-exec. This file holds the only POSIX calls of SECS-I.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::secs::secs1 {

class SerialPort {
 public:
  // Opens and sets up the line. Throws SecsException (after event 20013) for a device that does
  // not exist, that is not a terminal, or that refuses the baud rate.
  SerialPort(const std::string& device, int baudRate);
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  const std::string& device() const noexcept { return device_; }

  // The next byte, or nothing after `timeout` of quiet or an interrupt. Throws std::system_error
  // when the line ends (EOF, EIO: a cable pulled or a closed terminal).
  std::optional<std::uint8_t> readByte(std::chrono::milliseconds timeout);
  // Writes all of `bytes`, waiting at most `timeout` for the line to take them; throws
  // std::system_error on an error or a line that does not drain.
  void write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);
  // Wakes a blocked readByte; later reads return nothing at once.
  void interrupt() noexcept;

  // The serial devices the system shows (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*), sorted by name.
  static std::vector<std::string> portNames();
  // The same as the lines of the error text of a port not found.
  static std::string listPorts();

 private:
  std::string device_;
  int fd_ = -1;
  int wakeFd_ = -1;
  std::array<std::uint8_t, 256> buffer_{};
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace corvane::secs::secs1
