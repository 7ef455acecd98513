// The shared model under load: readers (the start-up, the JSON calls) and in-place updates (the
// decoders) while another thread replaces the model whole. Every reader must see one model,
// never a mix or a list halfway through a change; ThreadSanitizer reruns this program.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/gem_model_changed.h"
#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"

namespace corvane::gem {
namespace {

// A model whose every name starts with `letter`, with `count` variables and events.
GemHostModel uniformModel(char letter, int count) {
  GemHostModel model;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::string(1, letter) + std::to_string(i);
    model.addVID(name, i, 2, 54);
    model.addCeid(name, 1000 + i, {}, false);
  }
  return model;
}

// True when the model is one of the two uniform models, whole.
bool isWhole(const GemHostModel& model) {
  const auto& vids = model.vids();
  const auto& ceids = model.ceids();
  if (!vids || !ceids || vids->empty()) return false;
  const char letter = vids->front().getName().front();
  const std::size_t expected = letter == 'A' ? 50 : 20;
  if (vids->size() != expected || ceids->size() != expected) return false;
  for (const auto& variable : *vids) {
    if (variable.getName().front() != letter) return false;
  }
  for (const auto& event : *ceids) {
    if (event.getName().front() != letter) return false;
  }
  return true;
}

TEST(GemModelConcurrency, ReadersSeeWholeModelsWhileAnotherThreadReplacesThem) {
  GemHostModelHolder holder;
  holder.install(uniformModel('A', 50));
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};

  std::vector<std::jthread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        if (!holder.read(isWhole)) ++torn;
        if (!isWhole(holder.snapshot())) ++torn;
        if (!isWhole(readGemHostModelJSON(holder.toJSON()))) ++torn;
      }
    });
  }
  std::jthread decoder([&] {
    std::int64_t value = 0;
    while (!stop) {
      holder.update([&](GemHostModel& model) {
        if (GemValueVariable* variable = model.getVID(std::int64_t{1})) {
          variable->setCurrentValue(idItem(54, ++value));
        }
        model.setCeidSecsFormat(value % 2 ? 51 : 54);
      });
    }
  });

  for (int round = 0; round < 300; ++round) {
    holder.install(uniformModel(round % 2 ? 'A' : 'B', round % 2 ? 50 : 20));
  }
  stop = true;
  readers.clear();
  decoder.join();
  EXPECT_EQ(torn.load(), 0);
}

class CountingListener : public GemModelChangedListener {
 public:
  void gemModelChanged(const GemModelChangedEvent& event) override {
    if (event.getModel().vids()) ++calls;
  }
  std::atomic<int> calls{0};
};

TEST(GemModelConcurrency, ListenersComeAndGoWhileModelsAreReplaced) {
  GemHostModelHolder holder;
  GemModelChangedListeners listeners;
  const auto steady = std::make_shared<CountingListener>();
  listeners.addGemModelChangedListener(steady);
  std::atomic<bool> stop{false};

  std::jthread churn([&] {
    while (!stop) {
      auto passing = std::make_shared<CountingListener>();
      listeners.addGemModelChangedListener(passing);
      listeners.removeGemModelChangedListener(passing.get());
    }
  });
  std::vector<std::jthread> installers;
  for (int t = 0; t < 2; ++t) {
    installers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        holder.install(uniformModel('A', 5));
        listeners.updateGemModelChangedListeners(holder.snapshot());
      }
    });
  }
  installers.clear();
  stop = true;
  churn.join();
  EXPECT_EQ(steady->calls.load(), 400);
}

}  // namespace
}  // namespace corvane::gem
