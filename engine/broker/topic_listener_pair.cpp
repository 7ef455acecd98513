/*
 * Builds the pattern in the same lower case as stored topics, so matching needs no case conversion
 * of its own.
 */
#include "engine/broker/topic_listener_pair.h"

#include "engine/common/topic_text.h"

namespace corvane::broker {

TopicListenerPair::TopicListenerPair(std::string_view topic,
                                     std::shared_ptr<TopicListener> listener)
    : pattern_(common::javaLowerCase(topic)), topicListener_(std::move(listener)) {}

}  // namespace corvane::broker
