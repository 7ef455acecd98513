/*
 * Maps PPIDs to files of one directory and reads, replaces, deletes and lists them. Each operation
 * resolves the base directory anew, and those that take a PPID pass it through fileOf, which
 * checks the name and where an existing entry leads before the file is opened, renamed over or
 * deleted. Failures leave as RecipeFailure with the code to answer; list, once the base is
 * resolved, logs a failure and returns what it has. No operation changes a member, so concurrent
 * calls share only the file system and the suffix counter.
 */
#include "engine/runtime/recipes/recipe_directory.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

#include "engine/common/platform.h"
#include "engine/runtime/recipes/recipe_name.h"

namespace corvane::runtime::recipes {
namespace fs = std::filesystem;
namespace {

log4cxx::LoggerPtr recipeLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("FileRecipeManager");
  return instance;
}

// Unique among the writers of this process and unlikely to meet another process's.
std::string temporarySuffix() {
  // Drawn once, at the first upload; the counter then separates uploads of this process, even
  // simultaneous ones, giving for instance "1a2b-0" and "1a2b-1".
  static const std::uint64_t process = std::random_device{}();
  static std::atomic<std::uint64_t> counter{0};
  std::ostringstream suffix;
  suffix << std::hex << process << '-' << counter.fetch_add(1);
  return suffix.str();
}

}  // namespace

std::string quotedPpid(std::string_view ppid) {
  constexpr std::size_t kShown = 64;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : ppid.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned byte keeps values from 0x80 up from comparing as negative. Quote and backslash
    // are escaped too, so the closing quote stays unambiguous: a line feed gives \x0A, a quote
    // \x22.
    if (byte >= 0x20 && byte <= 0x7E && c != '"' && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  out += '"';
  // The cut counts input bytes, not characters written: 70 bytes show the first 64 and then " (70
  // bytes)".
  if (ppid.size() > kShown) out += " (" + std::to_string(ppid.size()) + " bytes)";
  return out;
}

// Nothing is looked up on disk here; a missing directory is first reported by the operation that
// needs it.
RecipeDirectory::RecipeDirectory(fs::path base, std::string extension)
    : base_(std::move(base)), extension_(std::move(extension)) {}

// Resolves every link in the base path, because fileOf compares a file's resolved parent with this
// result for equality.
fs::path RecipeDirectory::realBase() const {
  std::error_code error;
  const auto real = fs::canonical(base_, error);
  if (error) {
    throw RecipeFailure(Ackc7::MODE_UNSUPPORTED,
                        "the recipe directory \"" + base_.string() + "\" cannot be used: " + error.message());
  }
  if (!fs::is_directory(real, error)) {
    throw RecipeFailure(Ackc7::MODE_UNSUPPORTED, "the recipe directory \"" + base_.string() + "\" is not a directory");
  }
  return real;
}

// `base` must come from realBase: with an unresolved path the parent comparison below would refuse
// existing files.
fs::path RecipeDirectory::fileOf(std::string_view ppid, const fs::path& base) const {
  if (const auto why = whyNotARecipeName(ppid)) {
    throw RecipeFailure(Ackc7::PERMISSION_NOT_GRANTED, "the PPID " + quotedPpid(ppid) + " " + *why);
  }
  std::string name(ppid);
  // Adding the extension can break a rule the PPID alone met: 255 bytes pass the first check, but
  // with ".rcp" they are 259 and are refused.
  if (!extension_.empty()) name += "." + extension_;
  // The extension comes from the application, but together they must still be one plain name.
  if (const auto why = whyNotARecipeName(name)) {
    throw RecipeFailure(Ackc7::PERMISSION_NOT_GRANTED, "the file name of PPID " + quotedPpid(ppid) + " " + *why);
  }
  const fs::path file = base / name;
  std::error_code error;
  // The status of the entry itself, not of a link's target: a dangling link therefore counts as
  // existing and is refused when canonical fails. A name with no entry is returned, for write to
  // create and for read and remove to report.
  if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return file;
  // An entry of that name exists: wherever its links lead must be a regular file right here.
  const auto real = fs::canonical(file, error);
  // With base /r, a link /r/a.rcp to /r/b.rcp passes, while one to /other/b.rcp has the parent
  // /other and is refused.
  if (error || real.parent_path() != base || !fs::is_regular_file(real, error)) {
    throw RecipeFailure(Ackc7::PERMISSION_NOT_GRANTED,
                        "the file of PPID " + quotedPpid(ppid) + " is not a program file inside the recipe directory");
  }
  // The unresolved path is returned, so a delete or rename acts on the link itself and leaves its
  // target alone.
  return file;
}

std::string RecipeDirectory::read(std::string_view ppid) const {
  const auto file = fileOf(ppid, realBase());
  // Binary mode keeps line-end bytes as they are on platforms that translate them in text files.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw RecipeFailure(Ackc7::PPID_NOT_FOUND, "no program " + quotedPpid(ppid));
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw RecipeFailure(Ackc7::MODE_UNSUPPORTED, "the program " + quotedPpid(ppid) + " cannot be read");
  return body;
}

void RecipeDirectory::write(std::string_view ppid, std::span<const std::uint8_t> body) const {
  // Resolved once for both paths, so the temporary file and the target share a directory and the
  // rename needs no copy between file systems.
  const auto base = realBase();
  const auto file = fileOf(ppid, base);
  // Hidden, never of the extension and short, so the list does not show a program being written
  // and a PPID of the longest length still has room.
  const auto temporary = base / (".upload-" + temporarySuffix() + ".tmp");
  try {
    platform::writeFileNoFollow(temporary,
                                std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    // Until this succeeds the old program stays in place; a failure before it costs only the
    // temporary file.
    fs::rename(temporary, file);
  } catch (const std::exception& error) {
    // A failed clean-up is ignored so that the answer carries the error that stopped the upload.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw RecipeFailure(Ackc7::MODE_UNSUPPORTED,
                        "the program " + quotedPpid(ppid) + " cannot be written: " + error.what());
  }
}

void RecipeDirectory::remove(std::string_view ppid) const {
  const auto file = fileOf(ppid, realBase());
  std::error_code error;
  // False without an error means there was nothing to delete, which is how a missing program is
  // told from a refused deletion.
  if (fs::remove(file, error)) return;
  if (!error) throw RecipeFailure(Ackc7::PPID_NOT_FOUND, "no program " + quotedPpid(ppid));
  throw RecipeFailure(Ackc7::PERMISSION_NOT_GRANTED,
                      "the program " + quotedPpid(ppid) + " cannot be deleted: " + error.message());
}

std::vector<std::string> RecipeDirectory::list() const {
  const auto base = realBase();
  const std::string ending = extension_.empty() ? std::string() : "." + extension_;
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entry(base, error);
  // A failed increment sets the error and ends the loop, keeping the names collected before it.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::error_code ignored;
    // Links are skipped here, even those that read would follow to a program in this directory.
    if (entry->symlink_status(ignored).type() != fs::file_type::regular) continue;
    std::string name = entry->path().filename().string();
    // A file named just ".rcp" would leave an empty name, hence <=. "a.b.rcp" is listed as "a.b";
    // with no extension set, every name goes on to the next check.
    if (name.size() <= ending.size() || !name.ends_with(ending)) continue;
    name.resize(name.size() - ending.size());
    // Leaves out names that fileOf would refuse, and unfinished uploads too when the extension is
    // empty or "tmp", since they start with a point.
    if (!whyNotARecipeName(name)) names.push_back(std::move(name));
  }
  if (error) {
    LOG4CXX_WARN(recipeLog(), "Listing the recipe directory \"" << base.string() << "\" stopped: " << error.message());
  }
  // Directory iteration has no defined order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace corvane::runtime::recipes
