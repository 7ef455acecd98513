// Replacing the model and who is told: what an installed model holds, that a rejected text
// changes nothing and tells nobody, and how the model-changed listeners are called.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/gem/gem_host_model_holder.h"
#include "engine/gem/gem_model_changed.h"
#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"
#include "engine/secs/secs_format.h"
#include "tests/gem/gem_model_documents.h"

namespace corvane::gem {
namespace {

// Records the models it is told about, and fails when asked to.
class RecordingListener : public GemModelChangedListener {
 public:
  // The listener keeps a reference to the caller's vector, which must outlive it. The tests
  // declare the vector before the listener for that reason.
  RecordingListener(std::vector<std::string>& calls, std::string name, bool fails = false)
      : calls_(calls), name_(std::move(name)), fails_(fails) {}

  void gemModelChanged(const GemModelChangedEvent& event) override {
    // The call is recorded before the possible throw, so a failing listener still shows up in the
    // list.
    calls_.push_back(name_ + ":" + event.getModel().toString());
    if (fails_) throw std::runtime_error(name_ + " failed");
  }

 private:
  std::vector<std::string>& calls_;
  std::string name_;
  bool fails_;
};

// The owner's side of a replacement as a controller does it: read the text, install, tell.
class ModelOwner {
 public:
  // The order carries the guarantee: reading throws before install is reached, so a rejected text
  // leaves the model alone and tells nobody. The snapshot is taken after the install and therefore
  // shows listeners the new model.
  void setGemHostModelJSON(std::string_view text) {
    holder.install(readGemHostModelJSON(text));
    listeners.updateGemModelChangedListeners(holder.snapshot());
  }

  GemHostModelHolder holder;
  GemModelChangedListeners listeners;
};

// The reader leaves missing lists absent; it is install that turns five of them into empty ones.
// Limits are the exception and stay absent unless the text gives them, even as an empty list.
TEST(GemModelReplacement, AModelInstalledFromAnEmptyObjectHasEveryListButLimits) {
  GemHostModelHolder holder;
  holder.install(readGemHostModelJSON("{}"));
  EXPECT_EQ(holder.toJSON(), R"({
  "ceidSecsFormat": 54,
  "vidSecsFormat": 54,
  "dataIdSecsFormat": 54,
  "alidSecsFormat": 54,
  "rptidSecsFormat": 54,
  "tridSecsFormat": 54,
  "totsmpSecsFormat": 54,
  "enableAllEvents": false,
  "vids": [],
  "trids": [],
  "alids": [],
  "ceids": [],
  "rptids": []
})");
  holder.install(readGemHostModelJSON(R"({"limitids": []})"));
  EXPECT_NE(holder.toJSON().find("\"limitids\": []"), std::string::npos);
}

TEST(GemModelReplacement, InstallingGivesEveryVariableAnEmptyValueOfItsType) {
  GemHostModel model;
  model.addVID("Count", 1, 2, 51);
  model.addVID("Unseen", 2, 2, 99);
  model.getVids().back().setCurrentValue(idItem(54, 7));  // an old value does not survive
  GemHostModelHolder holder;
  holder.install(std::move(model));
  // The checks run inside the callback, where the reference to the current value belongs to the
  // holder's own model and not to a copy.
  holder.read([](const GemHostModel& current) {
    const secs::SecsFormatPtr& count = current.getVID(1)->getCurrentValue();
    // A failed ASSERT returns from the lambda only, which is enough to protect the dereferences
    // below it.
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->formatCode(), secs::FormatCode::U1);
    EXPECT_EQ(count->getLength(), 0u);
    // 99 names no item format, so the empty value falls back to ASCII instead of staying null.
    EXPECT_EQ(current.getVID(2)->getCurrentValue()->formatCode(), secs::FormatCode::Ascii);
    EXPECT_EQ(current.getVID(2)->getCurrentValue()->getLength(), 0u);
  });
}

TEST(GemModelReplacement, InstallAnswersTheReplacedModelAndUpdatesChangeInPlace) {
  GemHostModelHolder holder;
  // toString gives only the list counts, so this shows that a new holder starts without items, not
  // that every field is equal.
  EXPECT_EQ(holder.snapshot().toString(), GemHostModel().toString());
  holder.install(readGemHostModelJSON(testing::kExampleDocument));
  // Changing 54 to 52 marks the installed model. The mark turns up in the model that the next
  // install returns, which proves that the update changed the held model and not a copy.
  holder.update([](GemHostModel& current) { current.setDataIdSecsFormat(52); });
  const GemHostModel replaced = holder.install(GemHostModel());
  EXPECT_EQ(replaced.getDataIdSecsFormat(), 52);
  EXPECT_EQ(replaced.getVID(12)->getName(), "ControlState");
  EXPECT_EQ(holder.snapshot().getDataIdSecsFormat(), 54);
}

TEST(GemModelReplacement, ARejectedTextChangesNothingAndTellsNobody) {
  ModelOwner owner;
  std::vector<std::string> calls;
  const auto listener = std::make_shared<RecordingListener>(calls, "L");
  owner.listeners.addGemModelChangedListener(listener);
  // A valid model goes in first, so there is something a rejected text could damage.
  owner.setGemHostModelJSON(testing::kExampleDocument);
  const std::string before = owner.holder.toJSON();
  // Drops the call from that first installation, so that whatever is recorded later comes from a
  // rejected text.
  calls.clear();

  // The texts fail at different stages: before parsing, in the parser, at the top-level type, at a
  // single value and at the comparison of names. The last one matters most, because there the
  // items themselves are readable.
  for (const char* text : {"", "  ", "null", R"({"vids":[{"id":12.5}]})", "{", "[]",
                           R"({"vids":[{"name":"a"},{"name":"A"}]})"}) {
    EXPECT_THROW(owner.setGemHostModelJSON(text), GemModelJsonError) << text;
    EXPECT_EQ(owner.holder.toJSON(), before) << text;
  }
  EXPECT_TRUE(calls.empty());
}

TEST(GemModelReplacement, ListenersAreToldInRegistrationOrderWithTheNewModel) {
  ModelOwner owner;
  std::vector<std::string> calls;
  const auto first = std::make_shared<RecordingListener>(calls, "first");
  const auto second = std::make_shared<RecordingListener>(calls, "second");
  owner.listeners.addGemModelChangedListener(first);
  owner.listeners.addGemModelChangedListener(second);
  owner.listeners.addGemModelChangedListener(first);  // already there: ignored

  owner.setGemHostModelJSON(testing::kExampleDocument);
  // The counts come from the example document: one item in four of the lists and an empty list of
  // traces.
  const std::string told = "GEM Host Model VIDs:1 CEIDs:1 RPTIDs:1 ALIDs:1 TRIDs:0";
  EXPECT_THAT(calls, ::testing::ElementsAre("first:" + told, "second:" + told));

  calls.clear();
  // A listener is removed by its address, so the raw pointer is enough. Adding it twice left one
  // registration, and one removal therefore silences it.
  owner.listeners.removeGemModelChangedListener(first.get());
  owner.setGemHostModelJSON("{}");
  EXPECT_THAT(calls, ::testing::ElementsAre("second:GEM Host Model VIDs:0 CEIDs:0 RPTIDs:0 ALIDs:0 TRIDs:0"));
}

TEST(GemModelReplacement, AFailingListenerIsReportedAfterTheOthersRan) {
  ModelOwner owner;
  std::vector<std::string> calls;
  // The failing listener is registered first; only then does the second call show that the round
  // went on after the exception.
  const auto failing = std::make_shared<RecordingListener>(calls, "failing", true);
  const auto after = std::make_shared<RecordingListener>(calls, "after");
  owner.listeners.addGemModelChangedListener(failing);
  owner.listeners.addGemModelChangedListener(after);

  EXPECT_THROW(
      {
        try {
          owner.setGemHostModelJSON(testing::kExampleDocument);
        } catch (const std::runtime_error& failure) {
          EXPECT_STREQ(failure.what(), "failing failed");
          // Rethrowing hands the exception to EXPECT_THROW, which would otherwise report that
          // nothing was thrown. The inner catch exists to check the message.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(calls.size(), 2u);
  // The model was installed before anybody was told.
  EXPECT_NE(owner.holder.snapshot().getVID(12), nullptr);
}

TEST(GemModelReplacement, ADestroyedListenerIsNoLongerCalled) {
  GemModelChangedListeners listeners;
  std::vector<std::string> calls;
  auto gone = std::make_shared<RecordingListener>(calls, "gone");
  const auto kept = std::make_shared<RecordingListener>(calls, "kept");
  listeners.addGemModelChangedListener(gone);
  listeners.addGemModelChangedListener(kept);
  // This drops the last owner. The registration must not keep the listener alive, or it would be
  // called below and two calls would be recorded.
  gone.reset();
  listeners.updateGemModelChangedListeners(GemHostModel());
  // ASSERT stops the test here when the list is empty, since front() on an empty vector is
  // undefined.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.front().substr(0, 5), "kept:");
}

// A listener may read the model and change the registrations while it is being called.
class ReentrantListener : public GemModelChangedListener {
 public:
  ReentrantListener(GemHostModelHolder& holder, GemModelChangedListeners& listeners)
      : holder_(holder), listeners_(listeners) {}
  void gemModelChanged(const GemModelChangedEvent& event) override {
    // Reading the holder from inside the callback would hang if the caller still held a lock that
    // is not recursive. The text also proves that the event carries the model now installed.
    seenJSON = holder_.toJSON();
    EXPECT_EQ(writeGemHostModelJSON(event.getModel()), seenJSON);
    // The listener takes itself off while the listeners are being called, so the calling loop must
    // cope with a list that changes under it.
    listeners_.removeGemModelChangedListener(this);
  }
  std::string seenJSON;

 private:
  GemHostModelHolder& holder_;
  GemModelChangedListeners& listeners_;
};

TEST(GemModelReplacement, ListenersRunWithNoLockHeld) {
  ModelOwner owner;
  const auto listener = std::make_shared<ReentrantListener>(owner.holder, owner.listeners);
  owner.listeners.addGemModelChangedListener(listener);
  owner.setGemHostModelJSON(testing::kExampleDocument);
  EXPECT_NE(listener->seenJSON.find("ControlState"), std::string::npos);
  // Emptied so that a second call would show: the listener removed itself during the first, and
  // the text must stay empty.
  listener->seenJSON.clear();
  owner.setGemHostModelJSON("{}");
  EXPECT_TRUE(listener->seenJSON.empty());
}

}  // namespace
}  // namespace corvane::gem
