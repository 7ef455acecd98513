/*
 * Translates topic names between the library and the broker, and decides from the library topic
 * alone whether a message is retained and whether its text is JSON. Both directions swap the
 * library root for base_: with prefix fab1 and tool etch3, gemhost/variables/x goes out as
 * fab1/etch3/variables/x, and fab1/etch3/set/variables/x comes back as gemhost/variables/x. The
 * prefix and tool have to pass the two fault functions before a TopicMap is built from them.
 */
#include "tools/mqtt-gateway/topic_map.h"

#include <array>

namespace corvane::mqtt {
namespace {

// The topics the event, report, trace and alarm decoders write, after the library root.
constexpr std::array<std::string_view, 3> kMessageBranches{"variables/ceid/", "variables/rptid/", "variables/trid/"};
constexpr std::array<std::string_view, 4> kAlarmTopics{"variables/vid/alid", "variables/vid/alarmset",
                                                       "variables/vid/altx", "variables/vid/alcd"};

// A topic without the root passes unchanged, so the classifiers accept both forms.
std::string_view afterRoot(std::string_view libraryTopic) {
  if (libraryTopic.starts_with(TopicMap::kLibraryRoot)) libraryTopic.remove_prefix(TopicMap::kLibraryRoot.size());
  return libraryTopic;
}

bool inMessageBranch(std::string_view rest) {
  for (const auto branch : kMessageBranches) {
    if (rest.starts_with(branch)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> topicLevelFault(std::string_view level) {
  if (level.empty()) return "must not be empty";
  // The explicit length 4 keeps the NUL in the set; a plain literal would end before it.
  if (level.find_first_of(std::string_view("/+#\0", 4)) != std::string_view::npos) {
    return "must be one topic level, without \"/\", \"+\", \"#\" or NUL";
  }
  return std::nullopt;
}

std::optional<std::string> topicPrefixFault(std::string_view prefix) {
  if (prefix.empty()) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const auto slash = prefix.find('/', start);
    // For "a/" the second round starts at the end of the text, where substr is still valid and
    // gives an empty level, so a trailing slash is refused just like "a//b".
    const auto level = prefix.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (level.empty()) return "no level may be empty (no leading, trailing or double \"/\")";
    if (level.find_first_of(std::string_view("+#\0", 3)) != std::string_view::npos) {
      return "must not hold \"+\", \"#\" or NUL";
    }
    if (slash == std::string_view::npos) return std::nullopt;
    start = slash + 1;
  }
}

Retention retentionOf(std::string_view libraryTopic) {
  const auto rest = afterRoot(libraryTopic);
  // Branches match by prefix and the two endings by suffix; the alarm topics below must match
  // whole, so variables/vid/alid/x stays retained.
  if (inMessageBranch(rest) || rest.ends_with("/json") || rest.ends_with("/responsestatus")) {
    return Retention::NotRetained;
  }
  for (const auto alarm : kAlarmTopics) {
    if (rest == alarm) return Retention::NotRetained;
  }
  return Retention::Retained;
}

bool carriesJson(std::string_view libraryTopic) {
  const auto rest = afterRoot(libraryTopic);
  return inMessageBranch(rest) || rest.ends_with("/json");
}

TopicMap::TopicMap(std::string_view prefix, std::string_view tool)
    : base_(prefix.empty() ? std::string(tool) : std::string(prefix) + "/" + std::string(tool)) {}

std::optional<std::string> TopicMap::brokerTopicOf(std::string_view libraryTopic) const {
  // The root alone is refused: it would leave a broker topic ending in a slash.
  if (!libraryTopic.starts_with(kLibraryRoot) || libraryTopic.size() == kLibraryRoot.size()) return std::nullopt;
  const auto rest = libraryTopic.substr(kLibraryRoot.size());
  if (rest.find_first_of(std::string_view("+#\0", 3)) != std::string_view::npos) return std::nullopt;
  return base_ + "/" + std::string(rest);
}

std::optional<std::string> TopicMap::libraryTopicOfCommand(std::string_view brokerTopic) const {
  const std::string head = base_ + "/set/";
  if (!brokerTopic.starts_with(head) || brokerTopic.size() == head.size()) return std::nullopt;
  return std::string(kLibraryRoot) + std::string(brokerTopic.substr(head.size()));
}

}  // namespace corvane::mqtt
