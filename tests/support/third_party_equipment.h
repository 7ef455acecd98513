// ThirdPartyEquipment runs the third-party GEM equipment of ../shared/peers/secsgem-equipment as
// a child process listening on 127.0.0.1, for the tests that check the library against equipment
// nobody here wrote. The object owns the process and its standard output: it starts it on a free
// port, collects the lines it prints and waits for one with a deadline, and stops it by its
// process id (SIGTERM, then SIGKILL when it does not end in time). Where the folder is absent (a
// user's own clone), or the equipment cannot start, unavailable() says why so the test can skip.
// Beside it, the host's model of the part of that equipment the tests use. Used from one test
// thread.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

using namespace std::chrono_literals;

// The host's model of the equipment's event 7501 "WaferProcessed", linked to its report 4001 of
// five variables (WaferSeq U4, WaferID ASCII, FilmThickness F4, ChamberTemperature F4,
// ProcessedCount U4), and of its alarm 9001.
inline constexpr const char* kWaferModel = R"({
  "vids": [
    {"vidType": 3, "valueType": 54, "name": "WaferSeq", "id": 3001},
    {"vidType": 3, "valueType": 20, "name": "WaferID", "id": 3002},
    {"vidType": 3, "valueType": 44, "name": "FilmThickness", "id": 3003},
    {"vidType": 2, "valueType": 44, "name": "ChamberTemperature", "id": 1001},
    {"vidType": 2, "valueType": 54, "name": "ProcessedCount", "id": 1004}],
  "alids": [{"enabled": true, "alcd": 2, "name": "ChamberOverTemp", "id": 9001}],
  "ceids": [{"associatedIDs": [4001], "variableType": "CEID", "name": "WaferProcessed", "id": 7501}],
  "rptids": [{"associatedIDs": [3001, 3002, 3003, 1001, 1004], "variableType": "RPTID",
              "name": "WaferReport", "id": 4001}]
})";

class ThirdPartyEquipment {
 public:
  // Where the equipment lives, beside this checkout; CORVANE_SOURCE_DIR is the source tree.
  static std::filesystem::path folder() {
    return std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "peers" / "secsgem-equipment";
  }

  // Starts `run-equipment --port P` with `options` on a free port and waits for its "ready" line.
  // A port another process took in between is tried again with a new one, a few times.
  explicit ThirdPartyEquipment(std::vector<std::string> options = {}) {
    if (!std::filesystem::exists(folder() / "run-equipment")) {
      unavailable_ = "../shared/peers is absent: no third-party equipment to test against";
      return;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = freePort();
      spawn(options);
      const auto line = waitForLine(std::vector<std::string>{"ready port=", "error port="}, 30s);
      if (line && line->starts_with("ready")) return;
      stop();
      if (!line) break;
    }
    unavailable_ = "the third-party equipment did not start (exit code " + std::to_string(lastExitCode_) +
                   "; 3 means its Debian packages python3-dateutil and python3-serial are missing)";
  }
  ~ThirdPartyEquipment() { stop(); }
  ThirdPartyEquipment(const ThirdPartyEquipment&) = delete;
  ThirdPartyEquipment& operator=(const ThirdPartyEquipment&) = delete;

  // Why the equipment cannot be used, or nothing when it runs.
  const std::optional<std::string>& unavailable() const { return unavailable_; }
  std::uint16_t port() const { return port_; }

  // The first line printed since the start that begins with one of `prefixes`, reading more
  // output until the deadline; nothing at the deadline or when the equipment ended.
  std::optional<std::string> waitForLine(const std::vector<std::string>& prefixes,
                                         std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (std::size_t checked = 0;;) {
      for (; checked < lines_.size(); ++checked) {
        for (const auto& prefix : prefixes) {
          if (lines_[checked].starts_with(prefix)) return lines_[checked];
        }
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readMore(left)) return std::nullopt;
    }
  }
  std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds timeout = 10s) {
    return waitForLine(std::vector<std::string>{prefix}, timeout);
  }

 private:
  static std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
  }

  void spawn(const std::vector<std::string>& options) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<std::string> args{(folder() / "run-equipment").string(), "--port", std::to_string(port_)};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Never installs packages from inside a test.
    std::vector<std::string> env{"SECSGEM_EQ_NO_APT=1", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
    lines_.clear();
    pending_.clear();
  }

  // Reads what is there within `timeout` and splits it into lines; false when output ended.
  bool readMore(std::chrono::milliseconds timeout) {
    if (out_ < 0) return false;
    pollfd entry{out_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(timeout.count(), 100))) <= 0) return true;
    char chunk[4096];
    const auto n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(n));
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    return true;
  }

  // SIGTERM, and SIGKILL when the process has not ended within a few seconds.
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
      pollfd entry{exited, POLLIN, 0};
      if (exited < 0 || ::poll(&entry, 1, 5000) <= 0) ::kill(pid_, SIGKILL);
      if (exited >= 0) ::close(exited);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      lastExitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    if (out_ >= 0) {
      ::close(out_);
      out_ = -1;
    }
  }

  std::optional<std::string> unavailable_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  int out_ = -1;
  int lastExitCode_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

}  // namespace corvane::test
