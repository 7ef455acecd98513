// One run of a program for the corvane-equipment tests (the equipment itself, or the third-party
// host against it): started with its standard output and error on one pipe, its lines collected
// while the test waits for one with a deadline, stopped by its pid (SIGTERM, then SIGKILL when it
// does not end in time) at the latest when the object goes. Used from one test thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::equipment::test {

using namespace std::chrono_literals;

class ProgramRun {
 public:
  explicit ProgramRun(std::vector<std::string> arguments) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
    if (failed != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + arguments.front());
    }
  }

  ~ProgramRun() {
    stop();
    if (out_ >= 0) ::close(out_);
  }

  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The first line since the start that contains `text`; nothing at the deadline or when the
  // output ended without it.
  std::optional<std::string> waitForLine(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (std::size_t checked = 0;;) {
      for (; checked < lines_.size(); ++checked) {
        if (lines_[checked].find(text) != std::string::npos) return lines_[checked];
      }
      if (!readMore(deadline)) return std::nullopt;
    }
  }

  // The port of the equipment's "ready port=N" line, 0 when it never came.
  std::uint16_t readyPort(std::chrono::milliseconds timeout = 20s) {
    const auto line = waitForLine("ready port=", timeout);
    return line ? static_cast<std::uint16_t>(std::stoi(line->substr(line->find('=') + 1))) : 0;
  }

  // The exit code once the program ended by itself; nothing at the deadline.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readMore(deadline)) {
    }
    while (pid_ > 0 && !exitCode_) {
      reap(WNOHANG);
      if (exitCode_ || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(10ms);
    }
    return exitCode_;
  }

  // SIGTERM by pid, SIGKILL when it has not ended within a few seconds; the exit code.
  std::optional<int> stop() {
    if (pid_ <= 0 || exitCode_) return exitCode_;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!exitCode_ && std::chrono::steady_clock::now() < deadline) {
      readMore(std::chrono::steady_clock::now() + 20ms);
      reap(WNOHANG);
    }
    if (!exitCode_) {
      ::kill(pid_, SIGKILL);
      reap(0);
    }
    while (readMore(std::chrono::steady_clock::now() + 100ms)) {
    }
    return exitCode_;
  }

  std::string output() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all + pending_;
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void reap(int flags) {
    int status = 0;
    if (::waitpid(pid_, &status, flags) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }

  // Reads what arrives before the deadline into lines; false at the deadline or the output's end.
  bool readMore(std::chrono::steady_clock::time_point deadline) {
    if (out_ < 0 || ended_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{out_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100))) <= 0) return true;
    char chunk[4096];
    const auto count = ::read(out_, chunk, sizeof chunk);
    if (count <= 0) {
      ended_ = true;
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(count));
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::optional<int> exitCode_;
  std::vector<std::string> lines_;
  std::string pending_;
};

}  // namespace corvane::equipment::test
