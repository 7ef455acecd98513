/*
 * Opens a serial device in raw mode and moves bytes through non-blocking calls, with poll doing
 * the waiting against a fixed deadline. Reads fill a small buffer that is handed out byte by byte,
 * and an eventfd polled beside the line lets another thread end a wait. The read buffer has no
 * lock, so readByte belongs to one thread.
 */
#include "engine/secs/secs1/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <system_error>
#include <vector>

#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::secs1 {
namespace {

// termios takes speed constants rather than plain numbers, so a rate outside this table is
// refused.
std::optional<speed_t> speedFor(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
  }
}

[[noreturn]] void failOpen(const std::string& device, const std::string& userObject, const std::string& text) {
  postSecsEvent(nullptr, "SECSI " + device, SecsEvent::PORT_ERROR, "Configuration Error", userObject);
  throw SecsException(text);
}

}  // namespace

SerialPort::SerialPort(const std::string& device, int baudRate) : device_(device) {
  const auto speed = speedFor(baudRate);
  // Checked before the open, so an unsupported rate leaves the device untouched.
  if (!speed) failOpen(device, "Cannot Set Baud Rate and timeout", "Cannot set requested baud rate " + std::to_string(baudRate));
  // Non-blocking so that a device whose carrier is down never blocks the open; reads wait in poll.
  fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    // Saved at once, because building the port list makes system calls that can overwrite errno.
    const int error = errno;
    failOpen(device, "Port Cannot be Opened",
             "Port Does Not Exist - Possible Ports Are:" + listPorts() + "\n    (" + device + ": " +
                 std::generic_category().message(error) + ")");
  }
  termios tio{};
  // A path such as /dev/null opens but is no terminal. The destructor does not run when a
  // constructor throws, so each failure from here on closes fd_ itself.
  if (!::isatty(fd_) || ::tcgetattr(fd_, &tio) != 0) {
    ::close(fd_);
    failOpen(device, "Port Cannot be Opened", "Not a serial port: " + device);
  }
  ::cfmakeraw(&tio);
  // CSIZE is a mask and has to be cleared before CS8 is set. CLOCAL makes the line ignore modem
  // control signals, and CREAD turns the receiver on.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // With software flow control on, the XON and XOFF byte values inside a binary block would be
  // taken as control characters and lost.
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 || ::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    ::close(fd_);
    failOpen(device, "Cannot Set Baud Rate and timeout", "Cannot set requested baud rate " + std::to_string(baudRate));
  }
  ::tcflush(fd_, TCIOFLUSH);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    const int error = errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), "eventfd");
  }
}

// Reader and writers must have finished by now, since a closed descriptor number can be reused by
// another open.
SerialPort::~SerialPort() {
  ::close(fd_);
  ::close(wakeFd_);
}

std::optional<std::uint8_t> SerialPort::readByte(std::chrono::milliseconds timeout) {
  // Buffered bytes go out first, without a poll or a look at wakeFd_.
  if (bufferStart_ < bufferEnd_) return buffer_[bufferStart_++];
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew on each pass, so a signal does not lengthen the wait. It is
    // clamped to 0 because poll takes a negative time-out as no limit.
    const int ready = ::poll(fds, 2, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll " + device_);
    }
    // Tested before the line, so an interrupt wins over bytes that arrive together with it.
    if (fds[1].revents != 0) return std::nullopt;
    if (ready == 0) return std::nullopt;
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      // After a read of 5 bytes, index 0 is returned now and the next four calls serve indexes 1
      // to 4.
      bufferStart_ = 1;
      bufferEnd_ = static_cast<std::size_t>(got);
      return buffer_[0];
    }
    if (got == 0) throw std::system_error(std::make_error_code(std::errc::io_error), "end of line on " + device_);
    if (errno == EAGAIN || errno == EINTR) {
      // Readiness without data would otherwise keep the loop going past the deadline.
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      continue;
    }
    throw std::system_error(errno, std::generic_category(), "read " + device_);
  }
}

// Returns once the system has accepted the bytes, which may be before they have left the port.
// When it throws, part of them may already have gone out.
void SerialPort::write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put > 0) {
      // A write may take only part: if 100 of 256 bytes are accepted, the loop goes on with the
      // remaining 156.
      bytes = bytes.subspan(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) throw std::system_error(errno, std::generic_category(), "write " + device_);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::system_error(std::make_error_code(std::errc::timed_out), "write " + device_);
    pollfd out{fd_, POLLOUT, 0};
    if (::poll(&out, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "poll " + device_);
  }
}

// The counter is never read back, so wakeFd_ stays readable: an interrupt that comes before the
// poll is not missed, and it cannot be undone for this port.
void SerialPort::interrupt() noexcept {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto ignored = ::write(wakeFd_, &one, sizeof one);
}

std::vector<std::string> SerialPort::portNames() {
  static const std::regex serialName("tty(S|USB|ACM)[0-9]+");
  std::vector<std::string> names;
  std::error_code error;
  // With the error code given, a /dev that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const auto name = entry.path().filename().string();
    if (std::regex_match(name, serialName)) names.push_back(entry.path().string());
  }
  // The order is by text, so ttyS10 comes before ttyS2.
  std::sort(names.begin(), names.end());
  return names;
}

// The ID is the position in the sorted list, not the number in the device name; the text is empty
// when no port is found.
std::string SerialPort::listPorts() {
  const auto names = portNames();
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += "\n    Name:" + names[i] + " ID: " + std::to_string(i);
  return text;
}

}  // namespace corvane::secs::secs1
