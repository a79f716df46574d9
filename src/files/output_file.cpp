// Checking an output before anything is written, and writing one whole or not at all.
#include "files/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/fault.hpp"
#include "files/message_text.hpp"

namespace divesim {
namespace {

// As the system resolves them: a chain longer than this is taken for a loop.
constexpr int most_links_followed = 40;

Fault cannot_write(const std::string& path, int error) {
  return {Fault::Kind::failed, "cannot write " + quoted_file_name(path) + ": " +
                                   std::strerror(error != 0 ? error : EIO)};
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return path.substr(0, slash + 1);
}

// The kind of file it is, as a message says it.
std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "not a regular file";
}

// Writes all of `bytes`, however many calls the system needs: 0, or the errno of the failure.
int write_all(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return count < 0 ? errno : EIO;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return 0;
}

// A file of our own beside `target`, opened for writing; its name goes into `temporary`.
int open_temporary_beside(const std::string& target, std::string& temporary) {
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string stem = parent_of(target) + "." + name + "." + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + "-" + std::to_string(attempt) + ".tmp";
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) {
      return descriptor;
    }
  }
  errno = EEXIST;
  return -1;
}

// Set once, first thing, by note_standard_output_was_closed.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
bool standard_output_was_closed = false;

}  // namespace

void note_standard_output_was_closed() {
  standard_output_was_closed = true;
}

FileIdentity identity_of(int descriptor, const std::string& path) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    throw cannot_write(path, errno);
  }
  return {status.st_dev, status.st_ino};
}

std::string followed_links(const std::string& path) {
  std::string reached = path;
  for (int followed = 0; followed <= most_links_followed; ++followed) {
    struct stat status {};
    if (::lstat(reached.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return reached;
    }
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(reached.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
      throw cannot_write(path, length < 0 ? errno : ENAMETOOLONG);
    }
    const std::string_view link(target.data(), static_cast<std::size_t>(length));
    reached = !link.empty() && link.front() == '/' ? std::string(link)
                                                   : parent_of(reached) + std::string(link);
  }
  throw cannot_write(path, ELOOP);
}

void check_output(const std::string& path, const std::optional<FileIdentity>& input,
                  const std::string& input_path, const std::string& what) {
  struct stat status {};
  if (path == standard_output_name) {
    // Whatever standard output is (a pipe, a terminal, a file), only never the input.
    if (input && ::fstat(STDOUT_FILENO, &status) == 0 &&
        *input == FileIdentity{status.st_dev, status.st_ino}) {
      throw Fault(Fault::Kind::bad_input,
                  "will not write " + what + " to standard output: it is the key log " +
                      quoted_file_name(input_path) + " that the run replays");
    }
    return;
  }
  if (::stat(path.c_str(), &status) != 0) {
    return;  // nothing there yet (or nothing the program can see): writing says what is wrong
  }
  if (!S_ISREG(status.st_mode)) {
    throw Fault(Fault::Kind::failed, "will not write " + what + " to " + quoted_file_name(path) +
                                         ", which is " + kind_of(status.st_mode) +
                                         ": an output must be a regular file or a new name");
  }
  if (input && *input == FileIdentity{status.st_dev, status.st_ino}) {
    throw Fault(Fault::Kind::bad_input, "will not write " + what + " to " + quoted_file_name(path) +
                                            ": it is the key log " + quoted_file_name(input_path) +
                                            " that the run replays");
  }
}

void replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = followed_links(path);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  std::string temporary;
  const int descriptor = open_temporary_beside(target, temporary);
  if (descriptor < 0) {
    throw cannot_write(path, errno);
  }
  int error = write_all(descriptor, bytes);
  if (error == 0 && replacing) {
    // Its owner too, where the system lets us (root may; anyone else keeps their own file's).
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      // A refusal leaves the new file ours; the hardened build's unused-result check wants the
      // answer taken.
      [[maybe_unused]] const int owner_kept = ::fchown(descriptor, old.st_uid, old.st_gid);
    }
    if (::fchmod(descriptor, old.st_mode & 07777) != 0) {
      error = errno;
    }
  }
  if (error == 0 && ::fsync(descriptor) != 0) {
    error = errno;
  }
  if (::close(descriptor) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    std::remove(temporary.c_str());
    throw cannot_write(path, error);
  }
}

void write_standard_output(std::string_view what, std::span<const std::uint8_t> bytes) {
  std::fflush(stdout);
  const int error = standard_output_was_closed ? EBADF : write_all(STDOUT_FILENO, bytes);
  if (error != 0) {
    throw Fault(Fault::Kind::failed, "cannot write " + std::string(what) +
                                         " to standard output: " + std::strerror(error));
  }
}

}  // namespace divesim
