// Against a third-party GEM equipment (run by its own python, on 127.0.0.1): select as the
// active side, S1F13/S1F14 and S1F1/S1F2, a link test and a clean separate. Skipped, with the
// reason, where the peer or what it needs is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/transaction_settings.h"
#include "tests/secs/hsms/hsms_test_support.h"

extern char** environ;

namespace corvane::secs::hsms::test {
namespace {

const std::filesystem::path kPeer =
    std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "peers" / "secsgem-equipment";

// The equipment process, stopped by its pid.
class Equipment {
 public:
  explicit Equipment(std::uint16_t port) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const auto program = (kPeer / "run-equipment").string();
    const auto portText = std::to_string(port);
    std::vector<std::string> args{program, "--port", portText, "--device-id", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"SECSGEM_EQ_NO_APT=1", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
  }
  ~Equipment() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads output lines until one starts with `prefix`; false at the deadline or end of output.
  bool waitForLine(const std::string& prefix, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
        const auto line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (line.rfind(prefix, 0) == 0) return true;
      }
      pollfd entry{out_, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      char chunk[512];
      const auto n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return false;
  }

  // The exit code when the process has ended, else -1.
  int exitCode() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

TEST(HsmsThirdPartyPeerTest, SelectsExchangesLinkTestsAndSeparates) {
  if (!std::filesystem::exists(kPeer / "run-equipment")) {
    GTEST_SKIP() << "../shared/peers is absent: no third-party equipment to test against";
  }
  std::uint16_t port = 0;
  { RawServer probe; port = probe.port(); }
  Equipment equipment(port);
  if (!equipment.waitForLine("ready port=")) {
    GTEST_SKIP() << "the third-party equipment did not start (exit code " << equipment.exitCode()
                 << "; 3 means its Debian packages python3-dateutil and python3-serial are missing)";
  }

  HsmsActiveFront front("127.0.0.1", port, 0);
  front.setT3(10s);
  ASSERT_NO_THROW(front.initializeConnection());
  const auto session = front.getSessionManager();
  ASSERT_TRUE(session && session->isSelected());
  EXPECT_TRUE(equipment.waitForLine("selected"));

  const auto s1f14 = session->sendMessageAndWait(SecsMsg::make("S1F13", std::make_shared<SecsFormat00>()));
  ASSERT_TRUE(s1f14);
  EXPECT_EQ(s1f14->getFunction(), 14);
  EXPECT_TRUE(equipment.waitForLine("communicating"));

  const auto s1f2 = session->sendMessageAndWait(SecsMsg::make("S1F1"));
  ASSERT_TRUE(s1f2);
  EXPECT_EQ(s1f2->getFunction(), 2);
  EXPECT_FALSE(s1f2->toString().empty());

  const auto connection = session->getConnectionManager();
  for (int i = 0; i < 3; ++i) {
    const auto linktest = connection->sendControlRequest(*session, SType::LINKTEST_REQ);
    ASSERT_TRUE(linktest->waitUntilEnded(std::chrono::steady_clock::now() + kDeadline));
    EXPECT_EQ(linktest->status(), TransactionStatus::NO_ERROR);
  }

  session->separateSession();
  front.disconnect();
  EXPECT_TRUE(equipment.waitForLine("disconnected"));
}

}  // namespace
}  // namespace corvane::secs::hsms::test
