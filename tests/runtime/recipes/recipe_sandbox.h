// Test support for the recipe tests: a sandbox directory with the recipe directory ("base"), a
// sibling directory ("outside") holding programs the equipment must never reach, and a symbolic
// link in the base directory that points out to one of them; plus a snapshot of every entry
// outside the base directory, to show nothing there changed. Removed with everything in it when
// it ends. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "tests/support/file_text.h"

namespace corvane::runtime::recipes::test {

namespace fs = std::filesystem;

using corvane::test::readFile;

inline void writeFile(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

// A fresh directory under the system's temporary directory.
inline fs::path freshDirectory(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  auto dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(random()));
  fs::create_directories(dir);
  return dir;
}

// Every entry of the tree as a text: a file's content, a link's target, or "directory".
using Tree = std::map<std::string, std::string>;

class RecipeSandbox {
 public:
  RecipeSandbox() : root_(freshDirectory("corvane-recipes")) {
    fs::create_directories(base());
    fs::create_directories(outside());
    writeFile(outside() / "secret.rcp", "not for the equipment");
    writeFile(outside() / "RECIPE1.rcp", "the sibling's own RECIPE1");
    writeFile(root_ / "parent.rcp", "one level up");
    fs::create_symlink("../outside/secret.rcp", base() / "link.rcp");
    fs::create_directory_symlink("../outside", base() / "out.rcp");
  }
  ~RecipeSandbox() {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  RecipeSandbox(const RecipeSandbox&) = delete;
  RecipeSandbox& operator=(const RecipeSandbox&) = delete;

  const fs::path& root() const { return root_; }
  fs::path base() const { return root_ / "base"; }
  fs::path outside() const { return root_ / "outside"; }

  // Everything but the base directory's own entries (its links are read, not followed).
  Tree outsideTree() const {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
      const auto& path = it->path();
      if (path.parent_path() == base()) continue;
      const auto key = fs::relative(path, root_).string();
      if (it->is_symlink()) {
        tree[key] = "-> " + fs::read_symlink(path).string();
      } else if (it->is_directory()) {
        tree[key] = "directory";
      } else {
        tree[key] = readFile(path);
      }
    }
    return tree;
  }
  // The base directory's entry names.
  std::vector<std::string> baseEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path root_;
};

}  // namespace corvane::runtime::recipes::test
