// Where the library's topics live on the broker. Every topic of the GEM host, "gemhost/..." in the
// library, appears as "{prefix}/{tool}/..." (the library's project level gives way to the tool's
// name, so a fab's tools sit side by side); commands come in under "{prefix}/{tool}/set/...", the
// model under ".../model", and the gateway's own topics under ".../gateway/". A value type, safe to
// share between threads once built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::mqtt {

// Why `level` cannot be one topic level (empty, holding "/", "+", "#" or a NUL); none when it can.
std::optional<std::string> topicLevelFault(std::string_view level);
// Why `prefix` cannot lead the topics (a level that is empty or holds "+", "#" or a NUL; a leading
// or trailing "/"); none when it can. An empty prefix is allowed.
std::optional<std::string> topicPrefixFault(std::string_view prefix);

// How a library topic is mirrored. Messages (events, reports, traces, alarms, a message's JSON, a
// reply status) are news: a subscriber that comes later must not take an old one for a new one, so
// they are not retained. Everything else is state, retained so that a subscriber sees it at once.
enum class Retention { Retained, NotRetained };

Retention retentionOf(std::string_view libraryTopic);
// Whether the topic's texts are JSON documents (event, report and trace texts, a message's JSON),
// which the payload carries as JSON rather than as a string.
bool carriesJson(std::string_view libraryTopic);

class TopicMap {
 public:
  // The library's project level, "gemhost/", before every topic it publishes.
  static constexpr std::string_view kLibraryRoot = "gemhost/";

  // `prefix` and `tool` must have passed the checks above.
  TopicMap(std::string_view prefix, std::string_view tool);

  // The broker topic of a library topic; none for a topic outside the project or one that no
  // broker topic can name (holding "+", "#" or a NUL).
  std::optional<std::string> brokerTopicOf(std::string_view libraryTopic) const;
  // The library topic a command topic "{base}/set/..." writes; none for any other topic.
  std::optional<std::string> libraryTopicOfCommand(std::string_view brokerTopic) const;

  const std::string& base() const { return base_; }
  std::string commandFilter() const { return base_ + "/set/#"; }
  std::string modelTopic() const { return base_ + "/model"; }
  std::string modelSetTopic() const { return base_ + "/model/set"; }
  std::string modelGetTopic() const { return base_ + "/model/get"; }
  std::string statusTopic() const { return base_ + "/gateway/status"; }
  std::string commandStatusTopic() const { return base_ + "/gateway/commandstatus"; }
  std::string droppedTopic() const { return base_ + "/gateway/dropped"; }

 private:
  std::string base_;
};

}  // namespace corvane::mqtt
