// One run of the corvane-secs program for the end-to-end tests: started with pipes on its
// standard input and output, its output collected while the test waits for a text or for the
// exit, every wait bounded by a deadline, and the process killed by its pid if it outlives the
// test. Used from the test thread only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::console::test {

using namespace std::chrono_literals;

inline constexpr auto kDeadline = 20s;

class ConsoleProcess {
 public:
  explicit ConsoleProcess(std::vector<std::string> arguments) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
      throw std::runtime_error("no pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    arguments.insert(arguments.begin(), CORVANE_SECS_CONSOLE);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
    if (failed != 0) throw std::runtime_error("cannot start " + std::string(argv[0]));
  }

  ~ConsoleProcess() {
    closeInput();
    if (!exitCode_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(output_);
  }

  ConsoleProcess(const ConsoleProcess&) = delete;
  ConsoleProcess& operator=(const ConsoleProcess&) = delete;

  void write(const std::string& text) {
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("the console does not read its input");
    }
  }

  // Sends `number` (SIGTERM, say) to the process by its pid.
  void signal(int number) {
    if (!exitCode_) ::kill(pid_, number);
  }

  // The end of the input: an interactive console ends its loop and exits.
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // True once `text` has appeared in the output after `from`; false at the deadline or at the
  // end of the output.
  bool waitForOutput(const std::string& text, std::size_t from = 0,
                     std::chrono::milliseconds timeout = kDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (outputText_.find(text, from) == std::string::npos) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }

  // The exit code, once the output has ended and the process is gone; absent at the deadline.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = kDeadline) {
    if (exitCode_) return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readSome(deadline)) {
    }
    if (!outputEnded_) return std::nullopt;
    // The pid's descriptor becomes readable when the process has ended.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidFd >= 0) {
      pollfd entry{pidFd, POLLIN, 0};
      ::poll(&entry, 1, millisecondsUntil(deadline));
      ::close(pidFd);
    }
    int status = 0;
    if (::waitpid(pid_, &status, pidFd >= 0 ? WNOHANG : 0) != pid_) return std::nullopt;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
  }

  const std::string& output() const { return outputText_; }

  // The port a passive console listens on, from its first line.
  std::uint16_t listeningPort() {
    const std::string marker = "listening on port ";
    if (!waitForOutput(marker) || !waitForOutput("\n", outputText_.find(marker))) {
      throw std::runtime_error("the console does not listen: " + outputText_);
    }
    return static_cast<std::uint16_t>(
        std::stoi(outputText_.substr(outputText_.find(marker) + marker.size())));
  }

 private:
  static int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  // Reads what is there, waiting up to the deadline; false at the deadline or the end.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    if (outputEnded_) return false;
    pollfd entry{output_, POLLIN, 0};
    if (::poll(&entry, 1, millisecondsUntil(deadline)) <= 0) return false;
    char buffer[4096];
    const auto n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) {
      outputEnded_ = true;
      return false;
    }
    outputText_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool outputEnded_ = false;
  std::string outputText_;
  std::optional<int> exitCode_;
};

}  // namespace corvane::console::test
