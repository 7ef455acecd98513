// One SECS-I line: the block handshake in both directions over a serial port. Senders call
// send() from any thread; it splits the message into blocks and hands each over with the
// ENQ/EOT/ACK/NAK turnaround, retrying up to the retry limit, and throws SecsException when a
// block is given up (never reporting an unsent message as sent). A read thread owns every read
// of the line: it answers the senders' handshake, receives and checks the peer's blocks and
// reassembles messages; a process thread hands each whole message, once and in order, to the
// receiver callback. Events go to the default SECS event bus. The link owns its port and threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/secs/secs1/secs1_block.h"
#include "engine/secs/secs1/serial_port.h"
#include "engine/secs/stoppable_thread.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs::secs1 {

struct Secs1Settings {
  std::chrono::milliseconds t1{500};     // between characters of a block
  std::chrono::milliseconds t2{10000};   // for the handshake answer
  std::chrono::milliseconds t4{45000};   // between blocks of one message
  int retryLimit = 3;
  bool allowDuplicateMessages = false;
  // The host sends with the R bit clear and yields the line in contention; equipment is master.
  bool isHost = true;
  std::size_t maxBlockLength = kMaxBlockLength;
  // Bound of one reassembled body; the owner passes the process-wide message-length limit.
  std::size_t maxMessageLength = 64 * 1024 * 1024;
};

// A whole message received: the header of its first block and the body of all blocks in order.
struct Secs1Message {
  BlockHeader header;
  std::vector<std::uint8_t> body;
};

class Secs1Link {
 public:
  // Runs on the process thread, one message at a time; may send on this link.
  using Receiver = std::function<void(Secs1Message)>;
  // Runs once, on the thread that found it (the read thread or a sender), when the line fails
  // (EOF, EIO, a write that does not drain) and the link stops.
  using Closed = std::function<void(const std::string& reason)>;

  // Opens `device` (see SerialPort) and starts the threads. Throws SecsException when the port
  // cannot be opened.
  Secs1Link(const std::string& device, int baudRate, Secs1Settings settings, Receiver receiver,
            Closed closed = {});
  Secs1Link(const Secs1Link&) = delete;
  Secs1Link& operator=(const Secs1Link&) = delete;
  ~Secs1Link();

  // Sends one message: `header` gives the fields (its R bit is set from the side, its block
  // number and E bit from the split). Blocks of one message are never interleaved with another.
  void send(BlockHeader header, std::span<const std::uint8_t> body);

  // Stops both threads and closes the port; a sender waiting for an answer fails at once.
  void close();
  bool isOpen() const;

  Secs1Settings settings() const;
  // Timers, retry limit and the duplicate rule apply from the next block on; the side, block
  // size and length bound stay as the link was opened with.
  void setSettings(const Secs1Settings& settings);

  // Shown every byte block read from the line (a handshake character, or a block with its length
  // byte and checksum as received) and every block before it is written; none when null.
  void setLogger(LoggerPtr logger) { logger_.store(std::move(logger)); }

  // True on the process thread, where the receiver runs.
  bool onProcessThread() const { return processThread_.onThisThread(); }
  // For a receiver that waits for a reply on the process thread: hands the oldest queued reply
  // (an even function) to the receiver on this thread and answers true; primaries stay queued, in
  // order, for the process thread.
  bool deliverQueuedReply();

 private:
  struct Partial {
    BlockHeader lastHeader;
    std::vector<std::uint8_t> body;
    BlockHeader firstHeader;
    std::chrono::steady_clock::time_point deadline;
  };

  void sendBlock(const BlockBytes& block);
  // Waits for the line request to be granted; false after the retry limit of ENQs.
  bool requestLine();
  std::optional<std::uint8_t> awaitAnswer();
  void writeLine(std::span<const std::uint8_t> bytes);
  void logReceived(std::span<const std::uint8_t> bytes) const;

  void readLoop(std::stop_token stop);
  void onByte(std::uint8_t byte);
  // Receives one block after the peer's ENQ; a message it completes is returned.
  std::optional<Secs1Message> receiveBlock();
  std::optional<Secs1Message> acceptBlock(Block block);
  void enqueue(Secs1Message message);
  void dropStalePartials();
  // Reads and drops bytes until the line is quiet for T1, so a NAK never overlaps the rest of a
  // bad block; a line that never goes quiet is given up after a bounded count.
  void drainUntilQuiet();
  void processLoop(std::stop_token stop);
  void failLine(const std::string& reason);
  void post(std::int32_t id, std::string name, std::string userObject = {}) const;
  void deliver(Secs1Message message);

  mutable std::mutex settingsMutex_;
  Secs1Settings settings_;
  SerialPort port_;
  std::atomic<LoggerPtr> logger_;
  Receiver receiver_;
  Closed closed_;

  std::mutex sendMutex_;   // one message at a time on the line
  std::mutex writeMutex_;  // keeps each write whole: the read thread answers while a sender writes
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::uint8_t expected_ = 0;  // EOT after our ENQ, ACK after our block; 0 when no sender waits
  std::optional<std::uint8_t> answer_;
  bool receiving_ = false;
  bool lostContention_ = false;
  bool open_ = true;

  // Read thread only.
  std::map<std::uint32_t, Partial> partials_;
  std::optional<BlockHeader> lastMessageHeader_;

  std::deque<Secs1Message> queue_;  // guarded by mutex_
  StoppableThread processThread_;
  StoppableThread readThread_;
};

}  // namespace corvane::secs::secs1
