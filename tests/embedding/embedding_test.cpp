/*
 * Checks the pieces the engine is started with: property texts read as booleans, the search for
 * resources, the registry of projects and the runtime that joins options to them. Runtime::create
 * puts -D options into the global properties and the class path into the resource path, and may
 * succeed once per process. The resource path looks through its directories first and falls back
 * on the texts built into the library.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/embedding/engine_properties.h"
#include "engine/embedding/project_registry.h"
#include "engine/embedding/resource_path.h"
#include "engine/embedding/runtime.h"

namespace corvane::embedding {
namespace {

namespace fs = std::filesystem;

// Only the first character after blanks counts, in either case: t, y and 1 mean true. So "yellow"
// is true, while "on" is false because it starts with o.
TEST(EngineProperties, BooleanTextsFollowTheFirstNonBlankCharacter) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"true", true}, {" Yes", true}, {"1", true}, {"T", true}, {"yellow", true},
               {"false", false}, {"no", false}, {"0", false}, {"", false}, {"  ", false}, {"on", false}};
  for (const auto& c : cases) EXPECT_EQ(EngineProperties::isTrueText(c.text), c.expected) << c.text;
}

TEST(EngineProperties, UnsetBooleanTakesTheFallback) {
  EngineProperties properties;
  EXPECT_TRUE(properties.getBoolean("corvane.unset", true));
  properties.set("corvane.set", "no");
  // The fallback is for names that were never set; a stored "no" wins over a fallback of true.
  EXPECT_FALSE(properties.getBoolean("corvane.set", true));
}

class ResourcePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the directories of tests that run at the same time in separate
    // processes apart.
    root_ = fs::temp_directory_path() / ("corvane-resource-test-" + std::to_string(::getpid()));
    // Stays empty at first, so that the search has to move on to the second directory.
    fs::create_directories(root_ / "first");
    fs::create_directories(root_ / "second");
    std::ofstream(root_ / "second" / "log4j.properties") << "second";
    std::ofstream(root_ / "second" / "only.txt") << "only";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(ResourcePathTest, SearchesDirectoriesInOrderThenTheBuiltInTexts) {
  const auto path = ResourcePath::fromClassPath((root_ / "first").string() + "::" + (root_ / "second").string());
  // The empty entry between the two colons is dropped, which leaves two directories instead of
  // three.
  ASSERT_EQ(path.directories().size(), 2u);
  EXPECT_EQ(path.read("log4j.properties"), "second");
  EXPECT_EQ(path.findFile("only.txt"), root_ / "second" / "only.txt");
  EXPECT_EQ(path.read("missing.txt"), std::nullopt);

  // The file is added after the path was made and read once, so read() must look at the
  // directories anew on each call.
  std::ofstream(root_ / "first" / "log4j.properties") << "first";
  EXPECT_EQ(path.read("log4j.properties"), "first");

  const ResourcePath empty;
  EXPECT_EQ(empty.read("log4j.properties"), std::string(*builtinResource("log4j.properties")));
}

TEST(BuiltinResources, CarryTheLoggingConfigurationByteForByte) {
  // Binary mode keeps line ends as they are, which a comparison byte for byte needs.
  std::ifstream in(CORVANE_SOURCE_DIR "/resources/log4j.properties", std::ios::binary);
  std::ostringstream file;
  file << in.rdbuf();
  // A file that could not be opened gives an empty text; stopping here names that cause instead of
  // a mismatch.
  ASSERT_FALSE(file.str().empty());
  EXPECT_EQ(*builtinResource("log4j.properties"), file.str());
  EXPECT_TRUE(file.str().ends_with("%d{yyyy-MM-dd HH:mm:ss} %-5p %c{1}:%L - %m%n\n"));
}

TEST(ProjectRegistry, FindsProjectsByControllerClassName) {
  ProjectRegistry registry;
  int started = 0;
  registry.add("Tool", [&] { ++started; });
  EXPECT_EQ(ProjectRegistry::controllerClassName("Tool"), "deploy/Tool/EquipmentController");
  const auto start = registry.find("deploy/Tool/EquipmentController");
  ASSERT_TRUE(start.has_value());
  (*start)();
  // Neither add() nor find() may run the start function, so the count is 1 only through the call
  // above.
  EXPECT_EQ(started, 1);
  // Names are matched with their case, so "tool" does not find "Tool".
  EXPECT_FALSE(registry.find("deploy/tool/EquipmentController").has_value());
}

// The runtime exists once per process; CTest runs each of these tests in its own process.
TEST(Runtime, RefusesAnUnknownOptionAndStaysUncreated) {
  // Caught by hand, since EXPECT_THROW would not check the text of the message.
  try {
    Runtime::create({"-javaagent:evil.jar"}, false);
    FAIL() << "created";
  } catch (const RuntimeCreationError& refusal) {
    EXPECT_STREQ(refusal.what(), "Unrecognized option: -javaagent:evil.jar");
  }
  EXPECT_EQ(Runtime::instance(), nullptr);
}

TEST(Runtime, TakesPropertiesAndResourcePathAndIsCreatedOnce) {
  // The -X and -server options are accepted along with the properties. A -D option without an
  // equals sign sets its property to an empty text.
  auto& runtime = Runtime::create(
      {"-Djava.class.path=/nowhere/a:/nowhere/b", "-Dcorvane.idtype=54", "-Dcorvane.flag", "-Xmx1g", "-server"},
      /*debug=*/true);
  EXPECT_EQ(Runtime::instance(), &runtime);
  EXPECT_THAT(runtime.resourcePath().directories(),
              ::testing::ElementsAre(fs::path("/nowhere/a"), fs::path("/nowhere/b")));
  const auto& properties = EngineProperties::global();
  EXPECT_EQ(properties.get("corvane.idtype"), "54");
  EXPECT_EQ(properties.get("corvane.flag"), "");
  EXPECT_EQ(properties.get("corvane.debuglevel"), std::to_string(Runtime::kMostVerboseDebugLevel));
  // Even a call with no options is refused once a runtime exists.
  EXPECT_THROW(Runtime::create({}, false), RuntimeCreationError);
}

}  // namespace
}  // namespace corvane::embedding
