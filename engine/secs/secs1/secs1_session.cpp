/*
 * Turns an outgoing message into a header and body for the serial link, and a received header and
 * body back into a message for the shared session code. The connection is held weakly, so the
 * methods that need it lock it once, work on that pointer and have a fallback for when it is gone.
 * Sending refuses a closed line, records the message as written and then blocks in the link's
 * send.
 */
#include "engine/secs/secs1/secs1_session.h"

#include "engine/secs/secs1/secs1_connection.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/transaction_settings.h"

namespace corvane::secs::secs1 {

Secs1Session::Secs1Session(std::uint16_t deviceId, const std::shared_ptr<Secs1Connection>& connection)
    : Session(deviceId, "SecsISessionManager"), connection_(connection) {}

std::string Secs1Session::text() const { return "SecsISessionManager device " + std::to_string(deviceId_); }

bool Secs1Session::isOpen() const {
  const auto line = connection();
  return isValid() && line && line->isOpen();
}

const void* Secs1Session::connectionSource() const {
  const auto line = connection();
  return line ? line->eventSource() : nullptr;
}

// Answers true, the host side, once the connection is gone.
bool Secs1Session::getIsHost() const {
  const auto line = connection();
  return !line || line->isHost();
}

// Rounds up: with 244 body bytes to a block, a body of 244 gives 487 / 244 = 1 and one of 245
// gives 488 / 244 = 2. An empty body still takes one block for its header. maxBlockLength must
// exceed kHeaderSize, since the unsigned difference is the divisor.
std::size_t Secs1Session::blocksFor(std::size_t bodySize, std::size_t maxBlockLength) {
  const std::size_t perBlock = maxBlockLength - kHeaderSize;
  return bodySize == 0 ? 1 : (bodySize + perBlock - 1) / perBlock;
}

bool Secs1Session::needsInquiry(SecsMsg& message) {
  const auto mode = TransactionSettings::instance().multiBlockMode();
  if (mode == MultiBlockMode::ALWAYS || mode == MultiBlockMode::ALWAYS_SECS1) return true;
  // The remaining modes count blocks of the full size, the only size this line sends: a message
  // of more than one is announced.
  return blocksFor(message.getFormattedBytes().size(), kMaxBlockLength) > 1;
}

std::function<void()> Secs1Session::replyReader() const {
  const auto line = connection();
  return line ? line->replyReader() : std::function<void()>{};
}

void Secs1Session::writeDataMessage(const SecsMsgPtr& message, const TransactionPtr& transaction) {
  const auto line = connection();
  if (!line || !line->isOpen()) throw SecsException("SECS1 Communications Failure: the line is closed");
  if (const auto wire = logger()) wire->sent(message);
  const auto body = message->getFormattedBytes();
  // Block number and E bit are those of a single-block message; the link sets them for each block
  // when it splits the body.
  BlockHeader header{.rBit = !line->isHost(),
                     .deviceId = message->getDeviceId(),
                     .wBit = message->getReplyBit(),
                     .stream = static_cast<std::uint8_t>(message->getStream()),
                     .function = static_cast<std::uint8_t>(message->getFunction()),
                     .eBit = true,
                     .blockNumber = 1,
                     .systemBytes = message->getSystemBytes()};
  // Only the header goes in here, not the body, and raw bytes already present are kept.
  if (message->unconvertedMsg().empty()) {
    const auto bytes = header.encode();
    message->setUnconvertedMsg({bytes.begin(), bytes.end()});
  }
  // Entered before the first block goes out: the reply may follow the last block at once.
  markWritten(*message, transaction);
  line->send(header, body);
}

void Secs1Session::receive(const BlockHeader& header, std::vector<std::uint8_t> body) {
  const auto head = header.encode();
  std::vector<std::uint8_t> raw(head.begin(), head.end());
  raw.insert(raw.end(), body.begin(), body.end());
  const auto self = shared_from_this();
  // createMsg takes the header and body as one run of bytes. The remaining fields must be set
  // before received(), which passes the message on.
  auto message = SecsMsg::createMsg(header.stream, header.function, std::move(raw), self);
  message->setSession(self);
  message->setSystemBytes(header.systemBytes);
  message->setTimeStamp(SecsMsg::Clock::now());
  message->setDeviceId(header.deviceId);
  message->setReplyBit(header.wBit);
  received(message);
}

}  // namespace corvane::secs::secs1
