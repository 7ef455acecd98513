// What the gateway's end-to-end tests run: child processes (the broker, the gateway) started with
// their output in a file and stopped by their pid, a mosquitto broker on a free 127.0.0.1 port with
// a config file of its own, and an MQTT client that records every message it receives. Every wait
// has a deadline. Used from the test thread, except MqttClient's recording, which runs on the
// client library's thread.
#pragma once

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_text.h"

extern char** environ;

namespace corvane::mqtt::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline constexpr auto kDeadline = 20s;

// A fresh directory under the temporary directory, removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "corvane-mqtt-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using corvane::test::readFile;

inline void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The tool's settings file: its equipment at 127.0.0.1:`port`, its model file, and, when given, how
// soon a lost link is tried again.
inline std::string toolSettingsXml(std::uint16_t port, const std::string& modelFile,
                                   std::optional<double> retrySeconds = std::nullopt) {
  const auto entry = [](const std::string& key, const std::string& type, const std::string& value) {
    return "  <void method=\"put\">\n    <string>" + key + "</string>\n    <" + type + ">" + value + "</" + type +
           ">\n  </void>\n";
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<java version=\"1.4.0\" class=\"java.beans.XMLDecoder\">\n"
                    " <object class=\"java.util.Hashtable\">\n";
  xml += entry("equipmentHostName", "string", "127.0.0.1");
  xml += entry("activePort", "int", std::to_string(port));
  if (retrySeconds) xml += entry("activeConnectionRetryInterval", "double", std::to_string(*retrySeconds));
  xml += entry("modelFile", "string", modelFile);
  return xml + " </object>\n</java>\n";
}

// A program started with extra environment entries, in a working directory, its standard output
// and error into `output`; stopped by its pid at the latest when the object goes.
class ChildProcess {
 public:
  ChildProcess(std::vector<std::string> arguments, const std::vector<std::string>& environment,
               const fs::path& workingDirectory, const fs::path& output) {
    std::vector<std::string> entries;
    for (char** each = environ; *each; ++each) entries.emplace_back(*each);
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> env;
    for (auto& entry : entries) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + arguments[0]);
  }
  ~ChildProcess() {
    if (!exitCode_) {
      ::kill(pid_, SIGKILL);
      waitExit(kDeadline);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) {
    if (!exitCode_) ::kill(pid_, number);
  }

  // The exit code (128 + signal for a killed process); none at the deadline.
  std::optional<int> waitExit(std::chrono::milliseconds timeout) {
    if (exitCode_) return exitCode_;
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidFd >= 0) {
      pollfd entry{pidFd, POLLIN, 0};
      ::poll(&entry, 1, static_cast<int>(timeout.count()));
      ::close(pidFd);
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

inline std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool accepting(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Polls `condition` until it holds or the deadline passes; for states another process holds.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

inline std::optional<fs::path> findProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/local/sbin";
  std::istringstream directories(path);
  for (std::string directory; std::getline(directories, directory, ':');) {
    const fs::path candidate = fs::path(directory) / name;
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Debian's mosquitto on 127.0.0.1 only, keeping its sessions across a restart (persistence) so a
// restart mid-flow can be shown to lose nothing; optionally with a password file.
class MosquittoBroker {
 public:
  struct Login {
    std::string user;
    std::string password;
  };

  explicit MosquittoBroker(std::optional<Login> login = std::nullopt) {
    program_ = findProgram("mosquitto");
    if (!program_) {
      unavailable_ = "mosquitto is not installed (Debian package mosquitto): no broker to test against";
      return;
    }
    std::string config = "per_listener_settings false\npersistence true\npersistence_location " +
                         dir_.path().string() + "/\nautosave_interval 0\nlog_dest stderr\n"
                         // a client that is away keeps every QoS 1 message, as the counting tests need
                         "max_queued_messages 0\n";
    if (::geteuid() == 0) config += "user root\n";  // stays able to write its directory
    if (login) {
      const auto passwd = findProgram("mosquitto_passwd");
      if (!passwd) {
        unavailable_ = "mosquitto_passwd is not installed";
        return;
      }
      const fs::path file = dir_.path() / "passwords";
      ChildProcess make({passwd->string(), "-c", "-b", file.string(), login->user, login->password}, {},
                        dir_.path(), dir_.path() / "passwd.log");
      if (make.waitExit(kDeadline) != 0) {
        unavailable_ = "mosquitto_passwd failed";
        return;
      }
      config += "allow_anonymous false\npassword_file " + file.string() + "\n";
    } else {
      config += "allow_anonymous true\n";
    }
    for (int attempt = 0; attempt < 3 && !process_; ++attempt) {
      port_ = freePort();
      writeFile(dir_.path() / "mosquitto.conf", config + "listener " + std::to_string(port_) + " 127.0.0.1\n");
      start();
      if (!eventually([this] { return accepting(port_); }, 10s)) process_.reset();
    }
    if (!process_) unavailable_ = "mosquitto did not start: " + readFile(dir_.path() / "broker.log");
  }

  const std::string& unavailable() const { return unavailable_; }
  std::uint16_t port() const { return port_; }
  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

  // Stops the broker by its pid (it saves its sessions) and starts it again on the same port.
  void stop() {
    process_->signal(SIGTERM);
    process_->waitExit(kDeadline);
    process_.reset();
  }
  bool restart() {
    start();
    return eventually([this] { return accepting(port_); }, 10s);
  }

 private:
  void start() {
    process_.emplace(std::vector<std::string>{program_->string(), "-c", (dir_.path() / "mosquitto.conf").string()},
                     std::vector<std::string>{}, dir_.path(), dir_.path() / "broker.log");
  }

  TempDir dir_;
  std::optional<fs::path> program_;
  std::optional<ChildProcess> process_;
  std::uint16_t port_ = 0;
  std::string unavailable_;
};

struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
};

// An MQTT client on the library's own thread: it keeps its session (a fixed id, clean session
// off) so that a broker restart loses it nothing, subscribes with QoS 1 and records every message.
class MqttClient {
 public:
  MqttClient(std::uint16_t port, const std::string& id, std::vector<std::string> filters)
      : filters_(std::move(filters)) {
    mosquitto_lib_init();
    client_ = mosquitto_new(id.c_str(), false, this);
    mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int code) {
      if (code != 0) return;
      for (const auto& filter : static_cast<MqttClient*>(self)->filters_) {
        mosquitto_subscribe(client, nullptr, filter.c_str(), 1);
      }
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
      auto& client = *static_cast<MqttClient*>(self);
      Received received{message->topic, "", message->retain};
      if (message->payloadlen > 0) {
        received.payload.assign(static_cast<const char*>(message->payload),
                                static_cast<std::size_t>(message->payloadlen));
      }
      {
        const std::lock_guard lock(client.mutex_);
        ++client.counts_[received.topic];
        client.received_.push_back(std::move(received));
      }
      client.changed_.notify_all();
    });
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    connected_ = mosquitto_connect(client_, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
                 mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
  }
  ~MqttClient() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
  }
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  bool connected() const { return connected_; }

  void publish(const std::string& topic, const std::string& payload, bool retained = false) {
    mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retained);
  }

  // Waits until `condition` holds over what was received (under the client's lock: the condition
  // reads only its argument); whether it did by the deadline.
  bool waitFor(const std::function<bool(const std::vector<Received>&)>& condition,
               std::chrono::milliseconds timeout = kDeadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return condition(received_); });
  }

  // How many messages came on `topic`; and waiting until `count` have.
  std::uint64_t count(const std::string& topic) {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(topic);
    return found == counts_.end() ? 0 : found->second;
  }
  bool waitForCount(const std::string& topic, std::uint64_t count, std::chrono::milliseconds timeout = kDeadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return counts_[topic] >= count; });
  }

  std::vector<Received> received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }

  // The payloads received on `topic`, in order.
  std::vector<std::string> on(const std::string& topic) { return payloadsOn(received(), topic); }

  static std::vector<std::string> payloadsOn(const std::vector<Received>& all, const std::string& topic) {
    std::vector<std::string> payloads;
    for (const auto& each : all) {
      if (each.topic == topic) payloads.push_back(each.payload);
    }
    return payloads;
  }

 private:
  std::vector<std::string> filters_;
  mosquitto* client_ = nullptr;
  bool connected_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
  std::map<std::string, std::uint64_t> counts_;
};

}  // namespace corvane::mqtt::test
