// The file recipe manager on its own: its settings from the engine properties, the PPBODY size
// limit, deleting every program where that is allowed, replies that cannot be sent, and uploads
// of one PPID racing each other.
#include "engine/runtime/recipes/file_recipe_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/embedding/engine_properties.h"
#include "engine/secs/secs_format.h"
#include "tests/runtime/recipes/recipe_sandbox.h"

namespace corvane::runtime::recipes::test {
namespace {

using embedding::EngineProperties;

secs::SecsFormatPtr a(std::string text) { return std::make_shared<secs::SecsFormat20>(std::move(text)); }
// Copies the characters one for one into a binary item, so bytes("12345678") is a body of exactly
// eight bytes, which the size limit test counts on.
secs::SecsFormatPtr bytes(const std::string& text) {
  return std::make_shared<secs::SecsFormat10>(std::vector<std::uint8_t>(text.begin(), text.end()));
}
secs::SecsFormatPtr l(std::vector<secs::SecsFormatPtr> items) {
  return std::make_shared<secs::SecsFormat00>(std::move(items));
}

// Gives -1 when there is no reply, when its item is not binary, or when it does not hold exactly
// one byte. No test expects -1, so a malformed reply fails the comparison instead of crashing the
// test.
int ackOf(const secs::SecsMsgPtr& reply) {
  const auto* code = reply ? dynamic_cast<const secs::SecsFormat10*>(reply->getDataFormats().get()) : nullptr;
  return code && code->data().size() == 1 ? code->data()[0] : -1;
}

// Sets only the directory; the rest keeps the defaults of RecipeSettings. The tests below look for
// ".rcp" files without naming an extension, so they depend on that default.
RecipeSettings settingsFor(const fs::path& base) {
  RecipeSettings settings;
  settings.baseDirectory = base;
  settings.dedicatedDirectory = false;
  return settings;
}

TEST(RecipeSettings, ComeFromTheEngineProperties) {
  struct Case {
    const char* what;
    std::string baseDirectory, extension, allowDeleteAll, maxBodyLength;
    fs::path expectedBase;
    bool dedicated;
    std::string expectedExtension;
    bool expectedAllow;
    std::uint64_t expectedMax;
  };
  // A blank text counts as not given, so the first two rows expect the same result. A given
  // directory is trimmed and is no longer a dedicated one, while the default is user.dir plus
  // "recipes" and is dedicated. "16M" is not read as a number, so the limit falls back to 16 *
  // 1024 * 1024 = 16777216 bytes.
  const std::vector<Case> cases{
      {"defaults", "", "", "", "", "/work/site/recipes", true, "rcp", false, 16u * 1024 * 1024},
      {"blank texts", "  ", " \t", " ", " ", "/work/site/recipes", true, "rcp", false, 16u * 1024 * 1024},
      {"given, trimmed", " /data/programs ", " prg ", "yes", " 1024 ", "/data/programs", false, "prg", true, 1024},
      {"an unreadable limit", "", "", "false", "16M", "/work/site/recipes", true, "rcp", false, 16u * 1024 * 1024},
  };
  EngineProperties::global().set("user.dir", "/work/site");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The properties are global to the process, so each pass sets all four; a value left out here
    // would carry over from the row before.
    EngineProperties::global().set("corvane.recipemanager.basedir", c.baseDirectory);
    EngineProperties::global().set("corvane.recipemanager.extension", c.extension);
    EngineProperties::global().set("corvane.recipemanager.allowdeleteall", c.allowDeleteAll);
    EngineProperties::global().set("corvane.recipemanager.maxbodylength", c.maxBodyLength);
    testing::internal::CaptureStdout();
    const auto read = RecipeSettings::read();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(read.baseDirectory, c.expectedBase);
    EXPECT_EQ(read.dedicatedDirectory, c.dedicated);
    EXPECT_EQ(read.fileExtension, c.expectedExtension);
    EXPECT_EQ(read.allowDeleteAll, c.expectedAllow);
    EXPECT_EQ(read.maxBodyLength, c.expectedMax);
    // Checked in both directions: the property's name has to be printed for "16M" and must not be
    // printed for a limit that is blank or readable.
    EXPECT_EQ(printed.find("corvane.recipemanager.maxbodylength") != std::string::npos, c.maxBodyLength == "16M");
  }
}

TEST(FileRecipeManager, RefusesAPpbodyOverTheLimit) {
  RecipeSandbox sandbox;
  auto settings = settingsFor(sandbox.base());
  // The limit is inclusive: nine bytes are answered with 2, whether binary or ASCII, and eight
  // bytes are stored with 0.
  settings.maxBodyLength = 8;
  FileRecipeManager manager(settings);
  EXPECT_EQ(ackOf(manager.getResponse(*secs::SecsMsg::make(7, 3, l({a("BIG"), bytes("123456789")})))), 2);
  EXPECT_EQ(ackOf(manager.getResponse(*secs::SecsMsg::make(7, 3, l({a("BIG"), a("123456789")})))), 2);
  EXPECT_FALSE(fs::exists(sandbox.base() / "BIG.rcp"));
  EXPECT_EQ(ackOf(manager.getResponse(*secs::SecsMsg::make(7, 3, l({a("FITS"), bytes("12345678")})))), 0);
  EXPECT_EQ(readFile(sandbox.base() / "FITS.rcp"), "12345678");
}

TEST(FileRecipeManager, DeletesEveryProgramOfItsExtensionOnlyWhereAllowed) {
  RecipeSandbox sandbox;
  for (const auto* name : {"A.rcp", "B.rcp", "notes.txt", "C.rcp.bak"}) writeFile(sandbox.base() / name, name);
  // Taken before the deletion, so the comparison at the end shows whether deleting followed a link
  // out of the base directory.
  const auto before = sandbox.outsideTree();
  auto settings = settingsFor(sandbox.base());
  settings.allowDeleteAll = true;
  FileRecipeManager manager(settings);
  // The sandbox also puts link.rcp and out.rcp here. Their extension matches, but they are links,
  // so the list has to leave them out.
  EXPECT_EQ(manager.getPPIDList(), (std::vector<std::string>{"A", "B"}));
  // An S7F17 with an empty list asks for every program to be deleted.
  EXPECT_EQ(ackOf(manager.getResponse(*secs::SecsMsg::make(7, 17, l({})))), 0);
  // The links out are no programs of the directory: they stay, and so does what they point at.
  EXPECT_EQ(sandbox.baseEntries(), (std::vector<std::string>{"C.rcp.bak", "link.rcp", "notes.txt", "out.rcp"}));
  EXPECT_EQ(sandbox.outsideTree(), before);
}

TEST(FileRecipeManager, AProgramThatCannotBeDeletedAnswersOne) {
  RecipeSandbox sandbox;
  writeFile(sandbox.base() / "A.rcp", "a");
  auto settings = settingsFor(sandbox.base());
  settings.allowDeleteAll = true;
  FileRecipeManager manager(settings);
  // Deleting a file needs write permission on its directory, not on the file, so it is the
  // directory that loses it.
  fs::permissions(sandbox.base(), fs::perms::owner_read | fs::perms::owner_exec);
  // A user whom permission bits do not restrict can still create the probe file. The deletions
  // below would then succeed and the expected code 1 could not come about.
  const bool permissionsBind = !std::ofstream(sandbox.base() / "probe");
  if (!permissionsBind) {
    fs::permissions(sandbox.base(), fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not bind for this user: no file here resists deletion";
  }
  EXPECT_EQ(ackOf(manager.getResponse(*secs::SecsMsg::make(7, 17, l({})))), 1);
  EXPECT_EQ(ackOf(manager.getResponse(*secs::SecsMsg::make(7, 17, l({a("A")})))), 1);
  // The sandbox's destructor adds permissions to its root only, not to the base directory. Without
  // this line A.rcp could not be removed and the tree would stay behind in the temporary
  // directory.
  fs::permissions(sandbox.base(), fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(sandbox.base() / "A.rcp"));
}

// Stands for a link that breaks at the moment of replying: processMessage has to turn the
// exception into a false result rather than let it through.
class RefusingSession : public secs::SecsSession {
 public:
  std::uint16_t deviceId() const override { return 1; }
  void send(const std::shared_ptr<secs::SecsMsg>&) override { throw std::runtime_error("the link is gone"); }
};

TEST(FileRecipeManager, AReplyThatCannotBeSentIsNotHandled) {
  RecipeSandbox sandbox;
  FileRecipeManager manager(settingsFor(sandbox.base()));
  // Made without a session, so the reply owed because of the W bit has nowhere to go.
  const auto withoutSession = secs::SecsMsg::make(7, 19);
  withoutSession->setReplyBit(true);
  EXPECT_FALSE(manager.processMessage(withoutSession));

  const auto session = std::make_shared<RefusingSession>();
  const auto refused = secs::SecsMsg::make(7, 3, l({a("SENT"), bytes("s")}), session);
  refused->setReplyBit(true);
  EXPECT_FALSE(manager.processMessage(refused));

  // Without W bit nothing is owed: the upload is all there is to do.
  const auto quiet = secs::SecsMsg::make(7, 3, l({a("QUIET"), bytes("q")}), session);
  quiet->setReplyBit(false);
  EXPECT_TRUE(manager.processMessage(quiet));
  EXPECT_EQ(readFile(sandbox.base() / "QUIET.rcp"), "q");
}

TEST(FileRecipeManager, RacingUploadsOfOnePpidNeverLeaveHalfAProgram) {
  RecipeSandbox sandbox;
  FileRecipeManager manager(settingsFor(sandbox.base()));
  // Each writer's body is one letter repeated 256 * 1024 times. A file mixed from two uploads then
  // shows a second letter, and one cut short shows a wrong size.
  constexpr std::size_t kSize = 256 * 1024;
  constexpr int kWriters = 4;
  constexpr int kUploads = 10;
  std::atomic<int> finished{0};
  // Counts refused uploads as well as bad reads. The writers and the reading thread both add to
  // it, hence the atomic.
  std::atomic<int> torn{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop goes on changing it while the thread runs; the other
    // captures are references to locals, which is why the threads are joined before the test ends.
    writers.emplace_back([&, w] {
      const auto body = bytes(std::string(kSize, static_cast<char>('a' + w)));
      for (int i = 0; i < kUploads; ++i) {
        if (ackOf(manager.getResponse(*secs::SecsMsg::make(7, 3, l({a("SHARED"), body})))) != 0) ++torn;
      }
      ++finished;
    });
  }
  const auto file = sandbox.base() / "SHARED.rcp";
  // Reads the file over and over while the uploads run, until each writer has counted itself
  // finished after its last one.
  while (finished.load() < kWriters) {
    // Until the first upload is complete there may be no file, which is not an error.
    if (!fs::exists(file)) continue;
    const auto content = readFile(file);
    // The size is compared first, so an empty content never gets as far as front(), which needs at
    // least one character.
    if (content.size() != kSize || content.find_first_not_of(content.front()) != std::string::npos) ++torn;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(readFile(file).size(), kSize);
  // The names are sorted by byte value, so capitals come before small letters.
  EXPECT_EQ(sandbox.baseEntries(), (std::vector<std::string>{"SHARED.rcp", "link.rcp", "out.rcp"}))
      << "no temporary file stays behind";
}

}  // namespace
}  // namespace corvane::runtime::recipes::test
