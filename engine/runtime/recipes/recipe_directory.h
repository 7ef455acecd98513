// RecipeDirectory is the recipe manager's view of one base directory and extension, taken for
// one message: it turns PPIDs into file paths only when they are plain names whose files lie
// right inside the directory (symbolic links followed), and reads, replaces, deletes and lists
// the programs there. A refusal or failure is a RecipeFailure carrying the ACKC7 code it
// answers. A value; any thread, and several at once on one directory: an upload is written to a
// temporary file and renamed, so a reader never sees half a program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::runtime::recipes {

// ACKC7 of S7F4 and S7F18.
enum class Ackc7 : std::uint8_t {
  ACCEPTED = 0,
  PERMISSION_NOT_GRANTED = 1,
  LENGTH_ERROR = 2,
  PPID_NOT_FOUND = 4,
  MODE_UNSUPPORTED = 5,
};

class RecipeFailure : public std::runtime_error {
 public:
  RecipeFailure(Ackc7 code, const std::string& reason) : std::runtime_error(reason), code_(code) {}
  Ackc7 code() const noexcept { return code_; }

 private:
  Ackc7 code_;
};

// A PPID as a log line may carry it: bytes outside printable ASCII as \xNN, cut after 64.
std::string quotedPpid(std::string_view ppid);

class RecipeDirectory {
 public:
  RecipeDirectory(std::filesystem::path base, std::string extension);

  // The program's bytes.
  std::string read(std::string_view ppid) const;
  // Replaces the program with `body` as one step.
  void write(std::string_view ppid, std::span<const std::uint8_t> body) const;
  // Deletes the program: PPID_NOT_FOUND when there is none, PERMISSION_NOT_GRANTED when it
  // cannot be deleted.
  void remove(std::string_view ppid) const;
  // The programs, sorted: the plain-named regular files of the extension, without it. A
  // directory that cannot be read (or read to the end) gives the names found so far, logged.
  std::vector<std::string> list() const;

 private:
  // The base directory as it really is; MODE_UNSUPPORTED when it is missing or no directory.
  std::filesystem::path realBase() const;
  // The path of the program's file inside the real base directory, after every check.
  std::filesystem::path fileOf(std::string_view ppid, const std::filesystem::path& base) const;

  std::filesystem::path base_;
  std::string extension_;
};

}  // namespace corvane::runtime::recipes
