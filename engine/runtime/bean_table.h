// A tool's message beans indexed by stream and function, built once from the bean lists, so
// that the dispatch of a received message looks at the beans of its kind only. Immutable once
// built; shared between the dispatch threads by std::shared_ptr.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/runtime/orvo_message_bean.h"

namespace corvane::runtime {

class BeanTable {
 public:
  using BeanList = std::vector<MessageBeanPtr>;

  BeanTable(BeanList all, const BeanList& autoResponses);

  // The beans of `stream`/`function`, in the order of the full list: the first that matches wins.
  const BeanList& beansOf(int stream, int function) const;
  const BeanList& all() const { return all_; }
  // Whether the controller sends the bean's reply itself.
  bool answersItself(const MessageBeanPtr& bean) const { return autoResponses_.contains(bean); }

 private:
  static std::uint32_t key(int stream, int function) {
    return (static_cast<std::uint32_t>(stream) << 16) | static_cast<std::uint16_t>(function);
  }

  BeanList all_;
  std::unordered_map<std::uint32_t, BeanList> byKind_;
  std::unordered_set<MessageBeanPtr> autoResponses_;
};

}  // namespace corvane::runtime
