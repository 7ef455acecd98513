// The recipe manager of a running GEM host, driven over HSMS by a scripted equipment: uploads,
// requests, deletions and lists with their answers, PPIDs and bodies of every unsafe shape (which
// touch nothing outside the recipe directory), the settings' components and topics, and what a
// message without W bit or an empty base directory does.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/bridge/native_wrapper.h"
#include "engine/broker/topic_broker.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/recipes/recipe_components.h"
#include "tests/runtime/gem_host_fixture.h"
#include "tests/runtime/recipes/recipe_sandbox.h"

namespace corvane::runtime::test {
namespace {

namespace fs = std::filesystem;
using recipes::RecipeComponents;
using recipes::test::readFile;
using recipes::test::RecipeSandbox;
using recipes::test::writeFile;

// The feature is read once per process, so it is on before the first controller exists; the
// default recipe directory lands in a working directory of the test's own.
class RecipeFeatureOn : public ::testing::Environment {
 public:
  void SetUp() override {
    workDirectory = recipes::test::freshDirectory("corvane-recipes-work");
    embedding::EngineProperties::global().set("corvane.recipemanager", "1");
    embedding::EngineProperties::global().set("user.dir", workDirectory.string());
  }
  void TearDown() override { fs::remove_all(workDirectory); }
  // Static, so that a test can find the default directory without holding the environment object.
  static inline fs::path workDirectory;
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the environment and deletes it, so nothing here may; the variable exists only to make the call
// happen.
[[maybe_unused]] const auto* const kFeatureOn = ::testing::AddGlobalTestEnvironment(new RecipeFeatureOn);

secs::SecsFormatPtr binary(const std::string& bytes) {
  return std::make_shared<secs::SecsFormat10>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The placeholder text lets a wrong or null item show up as a failed comparison, as dynamic_cast
// gives null for both.
std::string textOf(const secs::SecsFormatPtr& item) {
  const auto* text = dynamic_cast<const secs::SecsFormat20*>(item.get());
  return text ? text->value() : "(not ASCII)";
}

class RecipesOverHsms : public GemHostTest {
 protected:
  // The base class goes first because the settings are looked up by the tool's name. Pointing the
  // base directory at the sandbox comes last, and replaces the default directory for the test.
  void SetUp() override {
    GemHostTest::SetUp();
    startOperational(eventModel());
    setting(RecipeComponents::baseDirectoryName(tool->getControllerName()), sandbox.base().string());
  }

  // Writes a value into one of the tool's recipe settings, as its topic does.
  void setting(const std::string& name, const std::string& value) {
    const auto component = dataflow::DataSourceContainer::getRootContainer()->getInstance(name);
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
    // the old setting.
    ASSERT_TRUE(component) << name << " is not in the container tree";
    std::static_pointer_cast<dataflow::Manipulator>(component)->setStringValue(value);
  }

  // Sends a W primary of stream 7 and answers the body of its reply; null when none came.
  secs::SecsFormatPtr ask(int function, const secs::SecsFormatPtr& body) {
    equipment.send(7, function, true, body);
    const auto reply = equipment.take(7, function + 1);
    if (!reply) return nullptr;
    // A reply without a body becomes an empty list, so null keeps the single meaning that no reply
    // came.
    return reply->body ? reply->body : l({});
  }
  // The ACKC7 of the reply to an S7F3 or S7F17; -1 when the reply was not one binary byte.
  int ack(int function, const secs::SecsFormatPtr& body) {
    const auto code = std::dynamic_pointer_cast<secs::SecsFormat10>(ask(function, body));
    return code && code->data().size() == 1 ? code->data()[0] : -1;
  }
  // An S7F3 body is a list of exactly two items, the PPID and then the PPBODY. Either may be any
  // format here, so that tests can send wrong ones.
  int upload(const secs::SecsFormatPtr& ppid, const secs::SecsFormatPtr& body) { return ack(3, l({ppid, body})); }
  // With no PPIDs this sends an empty list, which asks for every program to be deleted.
  int remove(std::vector<secs::SecsFormatPtr> ppids) { return ack(17, l(std::move(ppids))); }
  // The S7F6 body: the program's text, or nothing for an empty list.
  std::optional<std::string> request(const secs::SecsFormatPtr& ppid) {
    const auto reply = std::dynamic_pointer_cast<secs::SecsFormat00>(ask(5, ppid));
    // No reply and a reply that is not a list also end up as nullopt, so that result alone does
    // not prove an empty list was received.
    if (!reply || reply->empty()) return std::nullopt;
    EXPECT_EQ(reply->size(), 2u);
    // textOf accepts only an ASCII item, so the program is expected back as ASCII even when it was
    // uploaded as binary.
    return textOf(reply->elementAt(1));
  }
  // The names keep the order of the reply, which lets tests check the order too. An empty result
  // can also mean that no list came.
  std::vector<std::string> list() {
    std::vector<std::string> names;
    const auto reply = std::dynamic_pointer_cast<secs::SecsFormat00>(ask(19, nullptr));
    for (std::size_t i = 0; reply && i < reply->size(); ++i) names.push_back(textOf(reply->elementAt(i)));
    return names;
  }

  // GoogleTest builds a new fixture object for each test, so each one starts with a fresh sandbox.
  // It is destroyed after TearDown has run.
  RecipeSandbox sandbox;
};

TEST_F(RecipesOverHsms, StoreListReturnAndDeleteAProgramByteForByte) {
  // Every byte value, so no conversion on the way can go unnoticed.
  std::string program;
  for (int i = 0; i < 256; ++i) program += static_cast<char>(i);

  EXPECT_EQ(upload(a("RECIPE1"), binary(program)), 0);
  EXPECT_EQ(readFile(sandbox.base() / "RECIPE1.rcp"), program);
  EXPECT_EQ(request(a("RECIPE1")), program);
  // The sandbox's two links also end in ".rcp", yet they must not be listed.
  EXPECT_EQ(list(), std::vector<std::string>{"RECIPE1"});
  // An ASCII body is kept as its bytes, replacing the program.
  EXPECT_EQ(upload(a("RECIPE1"), a("STEP 1; STEP 2")), 0);
  EXPECT_EQ(request(a("RECIPE1")), "STEP 1; STEP 2");

  EXPECT_EQ(remove({a("RECIPE1")}), 0);
  EXPECT_FALSE(fs::exists(sandbox.base() / "RECIPE1.rcp"));
  EXPECT_EQ(request(a("RECIPE1")), std::nullopt);
  EXPECT_EQ(remove({a("RECIPE1")}), 4) << "a missing program answers PPID not found";
  // The sibling directory has a RECIPE1.rcp of its own, which shows that the deletion above
  // reached only the one in the base directory.
  EXPECT_EQ(sandbox.outsideTree().at("outside/RECIPE1.rcp"), "the sibling's own RECIPE1");
}

TEST_F(RecipesOverHsms, TheDefaultDirectoryIsAPrivateRecipesDirectory) {
  const auto defaults = RecipeFeatureOn::workDirectory / "recipes";
  setting(RecipeComponents::baseDirectoryName(tool->getControllerName()), defaults.string());
  // Checked before any upload, so it cannot have been an upload that created the directory.
  ASSERT_TRUE(fs::is_directory(defaults));
  // Masking with perms::all drops the set-id and sticky bits. What remains must be exactly owner
  // read, write and search, with nothing for group or others.
  EXPECT_EQ(fs::status(defaults).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(upload(a("RECIPE1"), binary("1234")), 0);
  EXPECT_EQ(readFile(defaults / "RECIPE1.rcp"), "1234");
  EXPECT_FALSE(fs::exists(RecipeFeatureOn::workDirectory / "RECIPE1.rcp"));
}

TEST_F(RecipesOverHsms, OnlyPlainNamesReachFilesAndNothingOutsideChanges) {
  struct Case {
    const char* what;
    secs::SecsFormatPtr ppid;
    bool plain;
    // Text that is not a plain name is refused with 1; a PPID of another format than ASCII makes
    // the body itself wrong and is refused with 5.
    int refusal = 1;  // the ACKC7 of S7F3 and S7F17 for a PPID that is not plain
  };
  // The length limit covers the extension: 251 + 4 = 255 bytes is accepted, 252 + 4 = 256 is not.
  // Strings with a control character or a NUL byte are given their length, as the NUL would
  // otherwise end the text. The literal "R\xC3\xA9" is split from "CIPE" because the hex escape
  // would swallow the C that follows.
  const std::vector<Case> cases{
      {"a name", a("RECIPE2"), true},
      {"blanks, points and signs", a("Etch step-2 (v1.0)+B"), true},
      {"255 bytes", a(std::string(251, 'n')), true},  // with ".rcp", 255
      {"a device name with more letters", a("CONSOLE"), true},
      {"parent directory", a("../outside/secret"), false},
      {"two points", a(".."), false},
      {"one point", a("."), false},
      {"a hidden name", a(".profile"), false},
      {"points inside", a("a..b"), false},
      {"a path", a("sub/RECIPE1"), false},
      {"an absolute path", a("/tmp/RECIPE1"), false},
      {"a backslash path", a("..\\outside\\secret"), false},
      {"a drive", a("C:RECIPE1"), false},
      {"a device", a("CON"), false},
      {"a device in lower case with an extension", a("nul.txt"), false},
      {"a numbered device", a("COM1"), false},
      {"a line feed", a("RECIPE\n1"), false},
      {"a control character", a(std::string("RECIPE\x01", 7)), false},
      {"a NUL byte", a(std::string("RECIPE1\0", 8)), false},
      {"a byte beyond ASCII", a("R\xC3\xA9" "CIPE"), false},
      {"a trailing point", a("RECIPE."), false},
      {"a trailing blank", a("RECIPE "), false},
      {"empty", a(""), false},
      {"256 bytes", a(std::string(256, 'n')), false},
      {"a name and the extension over 255 bytes", a(std::string(252, 'n')), false},
      {"a link out of the directory", a("link"), false},
      {"a link to a directory outside", a("out"), false},
      {"as binary", binary("RECIPE3"), false, 5},
      {"as two-byte text", std::make_shared<secs::SecsFormat22>("RECIPE3"), false, 5},
      {"as a number", u4(3), false, 5},
      {"as a list", l({a("RECIPE3")}), false, 5},
  };
  const auto before = sandbox.outsideTree();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = std::string("program of ") + c.what;
    if (c.plain) {
      EXPECT_EQ(upload(c.ppid, binary(body)), 0);
      EXPECT_EQ(request(c.ppid), body);
      // Deleting each accepted program again leaves the base directory as it was, which the exact
      // list of entries at the end relies on.
      EXPECT_EQ(remove({c.ppid}), 0);
    } else {
      // Asked first, so a link out is asked before any upload could have replaced it.
      EXPECT_EQ(request(c.ppid), std::nullopt);
      // Each refused PPID is tried as an upload and as a deletion too, since the three requests
      // must agree on what a plain name is.
      EXPECT_EQ(upload(c.ppid, binary(body)), c.refusal);
      EXPECT_EQ(remove({c.ppid}), c.refusal);
    }
  }
  EXPECT_EQ(sandbox.outsideTree(), before);
  // Both links must still be there: neither an upload to "link" or "out" nor a deletion may have
  // replaced or removed them.
  EXPECT_EQ(sandbox.baseEntries(), (std::vector<std::string>{"link.rcp", "out.rcp"}));
}

TEST_F(RecipesOverHsms, BadBodiesAreAnsweredAndWriteNothing) {
  // This program is what the bad deletions could destroy, so the checks at the end look for it
  // unchanged.
  writeFile(sandbox.base() / "KEEP.rcp", "kept");
  struct Case {
    const char* what;
    int function;
    secs::SecsFormatPtr body;
    int code;
  };
  // The deletion of KEEP and a number expects 5 with KEEP still present, so the whole list has to
  // be checked before the first file is deleted. The empty deletion list is well formed and gets 1
  // instead, because deleting everything is off by default.
  const std::vector<Case> cases{
      {"an upload without PPBODY", 3, l({a("NEW")}), 5},
      {"an upload with three items", 3, l({a("NEW"), binary("1"), binary("2")}), 5},
      {"an upload whose PPBODY is a number", 3, l({a("NEW"), u4(7)}), 5},
      {"an upload whose PPBODY is a list", 3, l({a("NEW"), l({})}), 5},
      {"an upload that is not a list", 3, a("NEW"), 5},
      {"an upload without body", 3, nullptr, 5},
      {"a deletion that is not a list", 17, a("KEEP"), 5},
      {"a deletion naming a number among programs", 17, l({a("KEEP"), u4(1)}), 5},
      {"a deletion of every program, not allowed", 17, l({}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ack(c.function, c.body), c.code);
  }
  EXPECT_EQ(request(u4(1)), std::nullopt) << "a PPID that is no text answers an empty list";
  // Shows both outcomes at once: no upload created NEW, and no deletion took KEEP.
  EXPECT_EQ(list(), std::vector<std::string>{"KEEP"});
  EXPECT_EQ(readFile(sandbox.base() / "KEEP.rcp"), "kept");
}

TEST_F(RecipesOverHsms, AnUnusableBaseDirectoryIsAnsweredWithACode) {
  const auto aFile = sandbox.root() / "a-file";
  writeFile(aFile, "not a directory");
  struct Case {
    const char* what;
    fs::path directory;
  };
  // One path has nothing behind it and the other is no directory; both have to give the same
  // answers.
  const std::vector<Case> cases{{"a directory that does not exist", sandbox.root() / "missing"}, {"a file", aFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setting(RecipeComponents::baseDirectoryName(tool->getControllerName()), c.directory.string());
    EXPECT_EQ(upload(a("RECIPE1"), binary("1")), 5);
    // A request and a list have no code to return, so an unusable directory looks like an empty
    // one to them, while uploads and deletions answer 5.
    EXPECT_EQ(request(a("RECIPE1")), std::nullopt);
    EXPECT_EQ(remove({a("RECIPE1")}), 5);
    EXPECT_EQ(list(), std::vector<std::string>{});
  }
  // An upload must not create a configured directory that does not exist.
  EXPECT_FALSE(fs::exists(sandbox.root() / "missing"));
  EXPECT_EQ(readFile(aFile), "not a directory");
}

TEST_F(RecipesOverHsms, ADirectoryThatIsNotWritableRefusesUploads) {
  const auto readOnly = sandbox.root() / "read-only";
  fs::create_directory(readOnly);
  // Read and search stay allowed, so the directory can still be inspected at the end. No
  // permissions need restoring: removing an empty directory takes write permission on its parent
  // only.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  // If the probe file can be created, permission bits do not restrict this user and the refusal
  // cannot be provoked.
  if (std::ofstream(readOnly / "probe")) {
    GTEST_SKIP() << "permissions do not bind for this user, so no directory here refuses a file";
  }
  setting(RecipeComponents::baseDirectoryName(tool->getControllerName()), readOnly.string());
  EXPECT_EQ(upload(a("RECIPE1"), binary("1")), 5);
  EXPECT_TRUE(fs::is_empty(readOnly));
}

TEST_F(RecipesOverHsms, AnEmptyBaseDirectoryLeavesStreamSevenToTheBeans) {
  setting(RecipeComponents::baseDirectoryName(tool->getControllerName()), "");
  equipment.send(7, 19, true, nullptr);
  // Nothing else takes S7F19, so the host says it does not know it; the manager sent nothing
  // before that.
  ASSERT_TRUE(equipment.take(9, 5));
  // No waiting is needed: the S9F5 has arrived, so an S7F20 sent before it would be here already.
  EXPECT_FALSE(equipment.take(7, 20, 0ms));
}

TEST_F(RecipesOverHsms, APrimaryWithoutWBitIsCarriedOutUnanswered) {
  // Sent without waiting for anything; the list request that follows on the same connection serves
  // as the sign that the upload is done.
  equipment.send(7, 3, false, l({a("QUIET"), binary("q")}));
  // Messages are handled in order: once the list request is answered, an S7F4 would be here.
  EXPECT_EQ(list(), std::vector<std::string>{"QUIET"});
  EXPECT_FALSE(equipment.take(7, 4, 0ms));
  EXPECT_EQ(readFile(sandbox.base() / "QUIET.rcp"), "q");
}

TEST_F(RecipesOverHsms, EveryUploadIsStoredAndListedOnce) {
  constexpr int kPrograms = 60;
  std::vector<std::string> names;
  for (int i = 0; i < kPrograms; ++i) {
    char name[16];
    // Three padded digits make the order by name the same as the order by number, P000 to P059, so
    // the list can be compared with the names as they were created.
    std::snprintf(name, sizeof name, "P%03d", i);
    names.emplace_back(name);
    // ASSERT stops at the first failed upload, as the later checks need all sixty programs.
    ASSERT_EQ(upload(a(name), binary("body " + std::to_string(i))), 0);
  }
  EXPECT_EQ(list(), names);
  for (int i = 0; i < kPrograms; ++i) EXPECT_EQ(request(a(names[i])), "body " + std::to_string(i));
}

TEST_F(RecipesOverHsms, TheSettingsAreTopicsThatChangeTheManager) {
  // The topics use the tool's name in lower case, while the components are looked up by the name
  // as it stands.
  const std::string topicTool = common::javaLowerCase(tool->getControllerName());
  const auto bridge = bridge::NativeWrapper::getWrapper(nullptr);
  bridge->populateServer();
  const auto other = sandbox.root() / "other";
  fs::create_directory(other);
  writeFile(other / "A.rcp", "a");
  writeFile(other / "notes.txt", "n");

  // Each write is seen by a watch connected after the manager, so the manager has it by then.
  const auto watchSetting = [](const std::string& name) {
    auto watch = std::make_shared<ValueWatch>();
    watch->follow(dataflow::DataSourceContainer::getRootContainer()->getInstance(name), watch);
    return watch;
  };
  const auto publish = [](const std::string& topic, const std::string& text) {
    broker::TopicBroker::getInstance().put(topic, std::make_shared<dataflow::StringValueObject>(text));
  };
  // Blocks until the watch has received the given text. Asking the manager straight after
  // publishing could still meet the old setting.
  const auto seen = [](ValueWatch& watch, const std::string& text) {
    return watch.values.waitFor([&](const dataflow::ValueObjectPtr& v) { return v->getStringValue() == text; });
  };
  const auto directoryWatch = watchSetting(RecipeComponents::baseDirectoryName(tool->getControllerName()));
  publish(topicTool + "/recipe/basedir", other.string());
  ASSERT_TRUE(seen(*directoryWatch, other.string()));
  EXPECT_EQ(list(), std::vector<std::string>{"A"});

  const auto extensionWatch = watchSetting(RecipeComponents::extensionName(tool->getControllerName()));
  publish(topicTool + "/recipe/extension", "");
  ASSERT_TRUE(seen(*extensionWatch, ""));
  // With an empty extension each file counts as a program and its PPID is the full file name, so
  // notes.txt appears and A becomes A.rcp.
  EXPECT_EQ(list(), (std::vector<std::string>{"A.rcp", "notes.txt"}));
  publish(topicTool + "/recipe/extension", "txt");
  ASSERT_TRUE(seen(*extensionWatch, "txt"));
  EXPECT_EQ(upload(a("B"), binary("b")), 0);
  // The new extension applies to writing as well as listing: PPID B is stored as B.txt in the
  // directory set earlier.
  EXPECT_EQ(readFile(other / "B.txt"), "b");
}

TEST_F(RecipesOverHsms, RenamingTheToolMovesItsSettings) {
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  const std::string old = tool->getControllerName();
  const std::string renamed = uniqueToolName();
  tool->setControllerName(renamed);
  // The old names must be gone from the container tree, not merely joined by the new ones.
  EXPECT_FALSE(root->getInstance(RecipeComponents::extensionName(old)));
  EXPECT_FALSE(root->getInstance(RecipeComponents::baseDirectoryName(old)));
  ASSERT_TRUE(root->getInstance(RecipeComponents::extensionName(renamed)));
  // The moved component still feeds the same manager.
  setting(RecipeComponents::extensionName(renamed), "prg");
  EXPECT_EQ(upload(a("R"), binary("r")), 0);
  // Only the extension was set after the renaming, so finding the file in the sandbox shows that
  // the base directory kept its value through the move.
  EXPECT_EQ(readFile(sandbox.base() / "R.prg"), "r");
}

TEST(RecipeRoundTrip, WithTheEquipmentSimulator) {
  GTEST_SKIP() << "corvane-equipment does not exist yet: the recipe round trip with it waits for it";
}

}  // namespace
}  // namespace corvane::runtime::test
