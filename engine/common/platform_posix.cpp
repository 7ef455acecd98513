/*
 * Implements the platform services on POSIX calls, with the allocator setting compiled in only for
 * glibc. Failed directory and file calls become std::runtime_error with the text of errno, while
 * the time, thread-name and allocator functions report no failure. No function needs another to be
 * called first.
 */
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/common/platform.h"

namespace corvane::platform {
namespace {

[[noreturn]] void throwSystemError(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ensurePrivateDirectory(const std::filesystem::path& dir) {
  // An existing path is no failure here; the checks below then judge new and old directories
  // alike.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throwSystemError("Failed to create directory " + dir.string());
  }
  struct stat info {};
  // lstat describes a link itself, where stat would describe its target and let a link to a
  // directory pass.
  if (::lstat(dir.c_str(), &info) != 0) throwSystemError("Cannot inspect " + dir.string());
  if (!S_ISDIR(info.st_mode)) {
    throw std::runtime_error(dir.string() + " is not a directory (a symbolic link is refused)");
  }
  if (info.st_uid != ::geteuid()) {
    throw std::runtime_error(dir.string() + " is owned by another user");
  }
  // Mode 0755 passes, 0775 is refused.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw std::runtime_error(dir.string() + " is writable by other users");
  }
}

void writeFileNoFollow(const std::filesystem::path& file, std::string_view content) {
  // The mode 0600 applies only when the file is created; an existing one keeps its permissions.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throwSystemError("Failed to create " + file.string());
  const char* data = content.data();
  size_t left = content.size();
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; empty
  // content skips it.
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      // close may change errno, which must still hold the write's reason when the text is built.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      throwSystemError("Failed to write " + file.string());
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) throwSystemError("Failed to write " + file.string());
}

std::tm localTime(std::time_t time) {
  std::tm fields{};
  // The reentrant form reads the zone on its first call only and needs no shared buffer.
  if (::localtime_r(&time, &fields) == nullptr) return std::tm{};
  return fields;
}

void setCurrentThreadName(std::string_view name) {
  // Linux allows 15 characters and the terminating NUL.
  char buffer[16] = {};
  // At most 15 bytes are copied, so the zeroed buffer keeps its final NUL.
  std::memcpy(buffer, name.data(), std::min(name.size(), sizeof buffer - 1));
  ::pthread_setname_np(::pthread_self(), buffer);
}

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
  // A fixed threshold also ends the allocator's habit of raising it after each large free.
  static const bool set = ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024) == 1;
  (void)set;
#endif
}

}  // namespace corvane::platform
