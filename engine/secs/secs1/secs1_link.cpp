#include "engine/secs/secs1/secs1_link.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::secs1 {
namespace {

// Messages partly received at once (several senders' messages may interleave) and messages waiting
// for the process thread: both bound what a peer can make the link hold.
constexpr std::size_t kMaxOpenMessages = 16;
constexpr std::size_t kMaxQueuedMessages = 1024;
// How often the idle read thread looks at the partial messages' T4 deadlines.
constexpr std::chrono::milliseconds kIdlePoll{100};
// Bytes a bad block may trail before the NAK goes out anyway: a noisy line never holds the reader.
constexpr std::size_t kMaxDrainedBytes = 2 * (kMaxBlockLength + 3);

std::string hex(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

}  // namespace

Secs1Link::Secs1Link(const std::string& device, int baudRate, Secs1Settings settings, Receiver receiver,
                     Closed closed)
    : settings_(std::move(settings)), port_(device, baudRate), receiver_(std::move(receiver)), closed_(std::move(closed)) {
  post(SecsEvent::PORT_INFO, "Successful Connection", "SECSI Port Opened");
  processThread_.start("SecsIConnectionManager:Message Process Thread",
                       [this](std::stop_token stop) { processLoop(stop); });
  readThread_.start("SecsIConnectionManager:Message Read Thread", [this](std::stop_token stop) { readLoop(stop); });
}

Secs1Link::~Secs1Link() { close(); }

Secs1Settings Secs1Link::settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void Secs1Link::setSettings(const Secs1Settings& settings) {
  std::lock_guard lock(settingsMutex_);
  const bool isHost = settings_.isHost;
  const auto blockLength = settings_.maxBlockLength;
  const auto messageLength = settings_.maxMessageLength;
  settings_ = settings;
  settings_.isHost = isHost;
  settings_.maxBlockLength = blockLength;
  settings_.maxMessageLength = messageLength;
}

bool Secs1Link::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void Secs1Link::close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  changed_.notify_all();
  port_.interrupt();
  readThread_.stop();
  processThread_.stop();
}

void Secs1Link::post(std::int32_t id, std::string name, std::string userObject) const {
  postSecsEvent(this, "SECSI " + port_.device(), id, std::move(name), std::move(userObject));
}

// ---- sending ----

void Secs1Link::send(BlockHeader header, std::span<const std::uint8_t> body) {
  header.rBit = !settings().isHost;
  const auto blocks = splitIntoBlocks(header, body, settings().maxBlockLength);
  std::lock_guard sending(sendMutex_);
  for (const auto& block : blocks) sendBlock(block);
}

void Secs1Link::sendBlock(const BlockBytes& block) {
  int resends = settings().retryLimit;
  for (;;) {
    if (!requestLine()) {
      post(SecsEvent::T2_TIMEOUT_ERROR, "Sending ENQ:Protocol Error - T2 Timeout", "Resends Exhausted");
      post(SecsEvent::BLOCK_SEND_ERROR, "Sending ENQ:Too many T1, T2 or checksum errors");
      throw SecsException("Block Send Error occurred - T2 timeout on ENQ. No response or bad response.");
    }
    writeLine(block);
    const auto answer = awaitAnswer();
    if (answer == ACK) return;
    const std::string count = "Resend Count " + std::to_string(resends);
    if (answer == NAK) {
      if (resends > 0) {
        post(SecsEvent::NAK_WARNING, "NAK Received", count);
        --resends;
        continue;
      }
      post(SecsEvent::NAK_ERROR, "NAK Received", "Resends Exhausted");
      // A block the peer refused every time was not delivered: the sender must hear so.
      throw SecsException("Block Send Error occurred.  NAK received on every resend.");
    }
    if (resends > 0) {
      post(SecsEvent::T2_TIMEOUT_ERROR, "Sending Msg:Protocol Error - T2 Timeout", count);
      --resends;
      continue;
    }
    post(SecsEvent::T2_TIMEOUT_ERROR, "Sending Msg:Protocol Error - T2 Timeout", "Resends Exhausted");
    post(SecsEvent::BLOCK_SEND_ERROR, "Sending Msg:Too many T1, T2 or checksum errors");
    throw SecsException(
        "Block Send Error occurred.  T2 error sending packet.\nSome other application may be using the port, or "
        "data lost for other reasons. ");
  }
}

bool Secs1Link::requestLine() {
  int tries = 0;
  while (tries < settings().retryLimit) {
    {
      std::unique_lock lock(mutex_);
      // A reception in progress owns the line; it ends within its own T1/T2 bounds.
      changed_.wait(lock, [this] { return !receiving_ || !open_; });
      if (!open_) throw SecsException("Block Send Error occurred. Sending ENQ interrupted");
      expected_ = EOT;
      answer_.reset();
      lostContention_ = false;
    }
    writeLine(std::array{ENQ});
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, settings().t2, [this] { return answer_ || lostContention_ || !open_; });
    if (!open_) throw SecsException("Block Send Error occurred. Sending ENQ interrupted");
    if (answer_ == EOT) {
      expected_ = ACK;
      answer_.reset();
      return true;
    }
    expected_ = 0;
    ++tries;
    // The peer won the line: its block is received first, then this ENQ is repeated.
    if (lostContention_) continue;
    lock.unlock();
    if (tries < settings().retryLimit)
      post(SecsEvent::T2_TIMEOUT_ERROR, "Sending ENQ:Protocol Error - T2 Timeout",
           "Resend Count " + std::to_string(settings().retryLimit - tries));
  }
  return false;
}

std::optional<std::uint8_t> Secs1Link::awaitAnswer() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, settings().t2, [this] { return answer_ || !open_; });
  if (!open_) throw SecsException("Block Send Error occurred.  Sending packet interrupted.");
  expected_ = 0;
  return std::exchange(answer_, std::nullopt);
}

void Secs1Link::writeLine(std::span<const std::uint8_t> bytes) {
  try {
    std::lock_guard writing(writeMutex_);
    if (const auto logger = logger_.load()) logger->sent(bytes);
    port_.write(bytes, settings().t2);
  } catch (const std::system_error& error) {
    failLine(error.what());
    throw SecsException(std::string("SECS1 Communications Failure: ") + error.what());
  }
}

void Secs1Link::logReceived(std::span<const std::uint8_t> bytes) const {
  if (bytes.empty()) return;
  if (const auto logger = logger_.load()) logger->received(bytes);
}

void Secs1Link::failLine(const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    open_ = false;
  }
  changed_.notify_all();
  port_.interrupt();
  post(SecsEvent::PORT_ERROR, "Error Reading the Port", reason);
  if (closed_) closed_(reason);
}

// ---- receiving ----

void Secs1Link::readLoop(std::stop_token stop) {
  try {
    while (!stop.stop_requested() && isOpen()) {
      const auto byte = port_.readByte(kIdlePoll);
      dropStalePartials();
      if (!byte) continue;
      logReceived(std::span(&*byte, 1));
      onByte(*byte);
    }
  } catch (const std::system_error& error) {
    failLine(error.what());
  } catch (const SecsException&) {
    // A write failed inside a reception: the line is already failed and closed.
  }
}

void Secs1Link::onByte(std::uint8_t byte) {
  bool contention = false;
  bool receive = false;
  {
    std::lock_guard lock(mutex_);
    if (expected_ == EOT && byte == EOT) {
      answer_ = EOT;
    } else if (expected_ == ACK && (byte == ACK || byte == NAK)) {
      answer_ = byte;
    } else if (byte == ENQ) {
      contention = expected_ == EOT;
      // In contention the equipment is master: it keeps waiting for the host's EOT.
      receive = !contention || settings().isHost;
      if (contention && receive) lostContention_ = true;
      receiving_ = receive;
    }
    // Anything else is line noise between blocks: dropped.
  }
  changed_.notify_all();
  if (contention)
    post(SecsEvent::CONTENTION, "In contention",
         settings().isHost ? "Contention - slave going to receive mode" : "Contention - master continuing");
  if (!receive) return;
  struct EndReception {
    Secs1Link& link;
    ~EndReception() {
      {
        std::lock_guard lock(link.mutex_);
        link.receiving_ = false;
      }
      link.changed_.notify_all();
    }
  };
  std::optional<Secs1Message> complete;
  {
    EndReception end{*this};
    complete = receiveBlock();
  }
  // Queued after the line is free again, so a receiver that replies never waits for a reader
  // that waits for queue space.
  if (complete) enqueue(std::move(*complete));
}

void Secs1Link::drainUntilQuiet() {
  std::vector<std::uint8_t> drained;
  while (drained.size() < kMaxDrainedBytes) {
    const auto byte = port_.readByte(settings().t1);
    if (!byte) break;
    drained.push_back(*byte);
  }
  logReceived(drained);
}

std::optional<Secs1Message> Secs1Link::receiveBlock() {
  writeLine(std::array{EOT});
  const auto length = port_.readByte(settings().t2);
  if (!length) {
    post(SecsEvent::T2_TIMEOUT_ERROR, "T2 Timeout", "Protocol Error");
    return std::nullopt;
  }
  if (!validBlockLength(*length)) {
    logReceived(std::span(&*length, 1));
    drainUntilQuiet();
    post(SecsEvent::BLOCK_RECEIVE_ERROR, "Bad Block Length", "Length " + std::to_string(*length));
    writeLine(std::array{NAK});
    return std::nullopt;
  }
  // As on the line: the length byte, the block, the checksum.
  std::vector<std::uint8_t> bytes{*length};
  bytes.reserve(*length + 3u);
  while (bytes.size() < *length + 3u) {
    const auto next = port_.readByte(settings().t1);
    if (!next) {
      logReceived(bytes);
      post(SecsEvent::T1_TIMEOUT_ERROR, "SECS1 Character Timeout",
           "Communications Failure:SECS1 Character Timeout. ");
      writeLine(std::array{NAK});
      return std::nullopt;
    }
    bytes.push_back(*next);
  }
  logReceived(bytes);
  const auto content = std::span(bytes).subspan(1, *length);
  const std::uint16_t received = static_cast<std::uint16_t>((bytes[*length + 1u] << 8) | bytes[*length + 2u]);
  Block block;
  if (decodeBlock(content, received, block) != BlockFault::None) {
    drainUntilQuiet();
    post(SecsEvent::CHECKSUM_ERROR, "Checksum Error",
         " Calculated " + std::to_string(calcChecksum(content)) + " Received " + std::to_string(received));
    writeLine(std::array{NAK});
    return std::nullopt;
  }
  writeLine(std::array{ACK});
  return acceptBlock(std::move(block));
}

std::optional<Secs1Message> Secs1Link::acceptBlock(Block block) {
  const BlockHeader& header = block.header;
  auto entry = partials_.find(header.systemBytes);
  if (entry != partials_.end() && entry->second.lastHeader == header) {
    // Our ACK was lost and the peer sent the block again.
    post(SecsEvent::DUPLICATE_MESSAGE, "Duplicate Message", "Block " + std::to_string(header.blockNumber));
    return std::nullopt;
  }
  const bool first = entry == partials_.end();
  const std::uint16_t next = first ? 1 : static_cast<std::uint16_t>(entry->second.lastHeader.blockNumber + 1);
  if (header.blockNumber != next && !(first && header.blockNumber == 0)) {
    post(SecsEvent::BLOCK_WARNING, "Unexpected Block", "Block " + std::to_string(header.blockNumber));
    return std::nullopt;
  }
  if (first) {
    if (partials_.size() >= kMaxOpenMessages) {
      post(SecsEvent::BLOCK_WARNING, "Unexpected Block", "Too many messages open at once");
      return std::nullopt;
    }
    entry = partials_.emplace(header.systemBytes, Partial{header, {}, header, {}}).first;
  }
  Partial& partial = entry->second;
  if (partial.body.size() + block.data.size() > settings().maxMessageLength) {
    post(SecsEvent::BLOCK_RECEIVE_ERROR, "Message Too Long",
         "System bytes " + hex(header.systemBytes) + " exceeds " + std::to_string(settings().maxMessageLength) +
             " bytes");
    partials_.erase(entry);
    return std::nullopt;
  }
  partial.body.insert(partial.body.end(), block.data.begin(), block.data.end());
  partial.lastHeader = header;
  partial.deadline = std::chrono::steady_clock::now() + settings().t4;
  if (!header.eBit) return std::nullopt;

  Secs1Message message{partial.firstHeader, std::move(partial.body)};
  partials_.erase(entry);
  if (lastMessageHeader_ == header) {
    if (!settings().allowDuplicateMessages) {
      post(SecsEvent::DUPLICATE_MESSAGE, "Duplicate Message");
      return std::nullopt;
    }
    post(SecsEvent::DUPLICATE_MESSAGE, "Duplicate Message - Duplication ignored, message will be processed");
  }
  lastMessageHeader_ = header;
  return message;
}

void Secs1Link::enqueue(Secs1Message message) {
  std::unique_lock lock(mutex_);
  // A full queue holds the reader rather than dropping a message already acknowledged.
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueuedMessages || !open_; });
  if (!open_) return;
  queue_.push_back(std::move(message));
  lock.unlock();
  changed_.notify_all();
}

void Secs1Link::dropStalePartials() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = partials_.begin(); it != partials_.end();) {
    if (it->second.deadline > now) {
      ++it;
      continue;
    }
    post(SecsEvent::T4_TIMEOUT_ERROR, "T4 Timeout",
         "Incomplete message dropped: system bytes " + hex(it->first) + ", " +
             std::to_string(it->second.body.size()) + " bytes");
    it = partials_.erase(it);
  }
}

void Secs1Link::processLoop(std::stop_token stop) {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
    Secs1Message message = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    deliver(std::move(message));
  }
}

bool Secs1Link::deliverQueuedReply() {
  std::unique_lock lock(mutex_);
  const auto reply = std::find_if(queue_.begin(), queue_.end(),
                                  [](const Secs1Message& m) { return m.header.function % 2 == 0; });
  if (reply == queue_.end()) return false;
  Secs1Message message = std::move(*reply);
  queue_.erase(reply);
  lock.unlock();
  changed_.notify_all();
  deliver(std::move(message));
  return true;
}

void Secs1Link::deliver(Secs1Message message) {
  try {
    receiver_(std::move(message));
  } catch (const std::exception& error) {
    post(SecsEvent::WARNING, "SECS Exception", error.what());
  }
}

}  // namespace corvane::secs::secs1
