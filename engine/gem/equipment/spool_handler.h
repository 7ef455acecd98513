// The equipment's spool: while communication is lost (or a send failed), the primaries of the
// streams the host asked to spool (S2F43) are stored instead of sent, up to a maximum, and sent
// again one at a time, each on the reply to the previous one, when the host asks (S6F23). Each
// stored message is a file in the equipment's own spool folder, so a restarted equipment still
// has them; the state (streams, counts, times) is a JSON file beside the folder. File names
// come only from the equipment's name, with every character but letters, digits, '-' and '_'
// replaced, and every path is checked to stay inside the spool directory; nothing from the wire
// names a file. Count and bytes are capped by the settings whatever the spool variables say.
// Owned by its GemEquipment; any thread; its lock is never held while a message is sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/gem/equipment/equipment_settings.h"
#include "engine/gem/equipment/equipment_states.h"
#include "engine/secs/message_interfaces.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/transaction.h"

namespace corvane::gem::equipment {

class GemEquipment;

class SpoolHandler : public std::enable_shared_from_this<SpoolHandler> {
 public:
  // Stream -> functions; an empty set is the whole stream.
  using Streams = std::map<int, std::set<int>>;

  // Takes up what an earlier run left in the spool files; `enabled` is "EnableSpooling" now.
  SpoolHandler(std::weak_ptr<GemEquipment> owner, std::string_view equipmentName, EquipmentSettings settings,
               bool enabled);

  // "EnableSpooling" says whether spooling may happen at all; switching it on clears the spool.
  void setEnabled(bool enabled);
  bool isEnabled() const;
  bool isActive() const;
  std::size_t size() const;

  // S2F43: the streams to spool, replacing the old set; an empty set switches spooling off, once
  // what the spool holds has been transmitted or purged (S6F23): a host turning spooling off
  // does not lose the messages it has not seen, and newer ones never overtake them.
  // Answers the RSPACK and the refused streams (stream 1 may not be spooled).
  struct StreamsAnswer {
    std::uint8_t rspack = 0;
    std::vector<int> refusedStreams;
  };
  StreamsAnswer setStreams(const Streams& streams);
  Streams streams() const;

  // S6F23: 0 transmits (RSDA 0, or 2 when the spool is empty), anything else purges (RSDA 0).
  std::uint8_t request(std::int64_t rsdc);

  // The communication machine moved: a loss of communication activates the spool.
  void communicationChanged(CommunicationState from, CommunicationState to);
  // Sending a primary failed: activates the spool when spooling is enabled.
  void sendFailed(const secs::SecsMsg& message);

  // Whether an outgoing primary goes to the spool now (active, not stream 1, not a reply).
  bool takes(const secs::SecsMsg& message) const;
  // Stores the message (or drops it: not a spooled stream, spool full without overwrite);
  // true when it was stored. Counts it in "SpoolCountTotal" either way. False without counting
  // when the spool is no longer active: the caller sends it instead.
  bool store(const secs::SecsMsg& message);

  // The files the spool keeps.
  std::filesystem::path stateFile() const;
  std::filesystem::path messageFolder() const;

  // A name that can be part of a file name: letters, digits, '-' and '_' kept, all else '_'.
  static std::string safeName(std::string_view name);

 private:
  struct Stored {
    std::uint64_t sequence = 0;
    int stream = 0;
    int function = 0;
    bool wBit = false;
    std::uint32_t systemBytes = 0;
    std::vector<std::uint8_t> body;
  };
  class TransmitReply;

  void activate();
  // Switches the spool off; true when it was on, and then announceDeactivation() is due once
  // the lock is released.
  bool deactivateLocked();
  void announceDeactivation();
  void clearLocked();
  void transmitNext();
  void transmitted(bool ok);
  void announce(const char* eventName);
  std::size_t maxMessages() const;
  void writeCounts();
  void saveStateLocked() const;
  void loadLocked();
  std::filesystem::path fileOf(std::uint64_t sequence) const;
  void writeFile(const Stored& message) const;
  void removeFile(std::uint64_t sequence) const;
  bool inside(const std::filesystem::path& path) const;

  std::weak_ptr<GemEquipment> owner_;
  const EquipmentSettings settings_;
  const std::string fileName_;

  mutable std::mutex mutex_;
  bool enabled_ = false;
  bool active_ = false;
  bool transmitting_ = false;
  // The host removed every stream while messages waited: they stay, and every primary the spool
  // takes joins them in order, until the spool is transmitted or purged.
  bool backlog_ = false;
  std::size_t transmitLeft_ = 0;
  Streams streams_;
  std::deque<Stored> spool_;
  std::size_t bytes_ = 0;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t total_ = 0;
  std::optional<std::chrono::system_clock::time_point> startTime_;
  std::optional<std::chrono::system_clock::time_point> fullTime_;
};

}  // namespace corvane::gem::equipment
