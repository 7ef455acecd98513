#include "engine/secs/hsms/hsms_socket.h"

#include <cerrno>
#include <memory>
#include <system_error>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

namespace corvane::secs::hsms {

namespace {

// Never destroyed: a connection's own thread may still release its socket while the process
// exits, after the static objects are gone.
asio::io_context& ioContext() {
  static asio::io_context* const context = std::make_unique<asio::io_context>().release();
  return *context;
}

// Windows handles are not inherited unless asked for; POSIX descriptors are made close-on-exec
// at creation, so no fork in another thread can catch one open.
asio::ip::tcp::socket::native_handle_type openNativeSocket(const asio::ip::tcp& protocol) {
#if defined(_WIN32)
  const auto handle = ::WSASocketW(protocol.family(), SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) throw std::system_error(::WSAGetLastError(), std::system_category());
#else
  const int handle = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle < 0) throw std::system_error(errno, std::system_category());
#endif
  return handle;
}

}  // namespace

std::unique_ptr<HsmsSocket> HsmsSocket::connect(const std::string& host, std::uint16_t port) {
  asio::ip::tcp::resolver resolver(ioContext());
  std::error_code error;
  const auto endpoints = resolver.resolve(host, std::to_string(port), error);
  if (error) throw std::system_error(error);
  error = asio::error::host_not_found;
  for (const auto& entry : endpoints) {
    asio::ip::tcp::socket socket(ioContext());
    const auto protocol = entry.endpoint().protocol();
    socket.assign(protocol, openNativeSocket(protocol));
    socket.connect(entry.endpoint(), error);
    if (!error) return std::make_unique<HsmsSocket>(std::move(socket));
  }
  throw std::system_error(error);
}

std::size_t HsmsSocket::readSome(std::span<std::uint8_t> into) {
  std::error_code error;
  const auto count = socket_.read_some(asio::buffer(into.data(), into.size()), error);
  if (error == asio::error::eof || error == asio::error::connection_reset ||
      error == asio::error::shut_down) {
    return 0;
  }
  if (error) throw std::system_error(error);
  return count;
}

bool HsmsSocket::waitReadable(std::chrono::milliseconds timeout) {
#if defined(_WIN32)
  WSAPOLLFD entry{socket_.native_handle(), POLLRDNORM, 0};
  const int ready = ::WSAPoll(&entry, 1, static_cast<int>(timeout.count()));
#else
  pollfd entry{socket_.native_handle(), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
#endif
  // An error counts as readable: the read that follows reports it.
  return ready != 0;
}

std::size_t HsmsSocket::available() {
  std::error_code error;
  const auto count = socket_.available(error);
  return error ? 0 : count;
}

void HsmsSocket::write(std::span<const std::uint8_t> bytes) {
  const std::lock_guard lock(writeMutex_);
#if defined(_WIN32)
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
#else
  // A peer that stops reading must not hold the sender for ever: each wait for room in the
  // send buffer is bounded by the write time-out.
  while (!bytes.empty()) {
    const auto sent = ::send(socket_.native_handle(), bytes.data(), bytes.size(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw std::system_error(errno, std::system_category());
    }
    pollfd entry{socket_.native_handle(), POLLOUT, 0};
    const auto ready = ::poll(&entry, 1, static_cast<int>(writeTimeout_.load().count()));
    if (ready == 0) throw std::system_error(std::make_error_code(std::errc::timed_out));
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::system_category());
  }
#endif
}

void HsmsSocket::shutdown() noexcept {
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
}

TcpListener::TcpListener(std::uint16_t port, const std::string& address) : acceptor_(ioContext()) {
  const asio::ip::tcp::endpoint endpoint = address.empty()
                                               ? asio::ip::tcp::endpoint(asio::ip::tcp::v4(), port)
                                               : asio::ip::tcp::endpoint(asio::ip::make_address(address), port);
  const auto protocol = endpoint.protocol();
  acceptor_.assign(protocol, openNativeSocket(protocol));
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
}

std::unique_ptr<HsmsSocket> TcpListener::accept() {
#if defined(_WIN32)
  asio::ip::tcp::socket socket(ioContext());
  acceptor_.accept(socket);
  return std::make_unique<HsmsSocket>(std::move(socket));
#else
  int handle = -1;
  do {
    handle = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) throw std::system_error(errno, std::system_category());
  asio::ip::tcp::socket socket(ioContext());
  socket.assign(asio::ip::tcp::v4(), handle);
  return std::make_unique<HsmsSocket>(std::move(socket));
#endif
}

void TcpListener::close() noexcept {
  std::error_code ignored;
#if defined(_WIN32)
  // Closing the socket is what wakes a blocked accept there.
  acceptor_.close(ignored);
#else
  // Only wake the accept: the descriptor is closed with the listener, after its accept thread
  // has left, so no other file can take its number while accept4 still uses it.
  ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
#endif
}

}  // namespace corvane::secs::hsms
