// Checking an output before anything is written, and writing one whole or not at all.
#include "files/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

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

std::string name_in_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// No file of our own can be made beside `target`, which `path` leads to: for a folder that
// takes no new file, which folder and why; else what the system says.
Fault cannot_write_beside(const std::string& path, const std::string& target, int error) {
  if (error != EACCES && error != EPERM && error != EROFS) {
    return cannot_write(path, error);
  }
  const std::string folder = parent_of(target).empty() ? "./" : parent_of(target);
  const std::string why =
      error == EROFS ? "the folder is on a read-only file system" : "the folder is read-only";
  return {Fault::Kind::failed, "cannot write beside " + quoted_file_name(name_in_folder(target)) +
                                   " in " + quoted_file_name(folder) + ": " + why};
}

// Where a write to `path` lands, to compare with another output's: the file's identity when it
// exists, else its folder (as the system resolves it) and its name.
struct OutputPlace {
  std::optional<FileIdentity> file;
  std::string resolved;
  friend bool operator==(const OutputPlace&, const OutputPlace&) = default;
};

OutputPlace place_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return {FileIdentity{status.st_dev, status.st_ino}, {}};
  }
  std::string target = path;
  try {
    target = followed_links(path);
  } catch (const Fault&) {
    return {std::nullopt, path};  // a loop of links: writing it says so
  }
  const std::string folder = parent_of(target).empty() ? "." : parent_of(target);
  std::array<char, PATH_MAX> resolved{};
  if (::realpath(folder.c_str(), resolved.data()) == nullptr) {
    return {std::nullopt, target};
  }
  return {std::nullopt, std::string(resolved.data()) + "/" + name_in_folder(target)};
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

// The signals that end a run with no window.
constexpr std::array<int, 3> ending_signals{SIGINT, SIGTERM, SIGHUP};

// The file of our own being written, for the signal handler: its name, and whether there is one
// (only while the ending signals are held, so that the handler never sees half a name).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::array<char, PATH_MAX> temporary_being_written{};
volatile std::sig_atomic_t temporary_is_there = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void remove_temporary_and_end(int number) {
  if (temporary_is_there != 0) {
    ::unlink(temporary_being_written.data());
  }
  // The handler was reset on entry (SA_RESETHAND), and the signal is held until it returns: it
  // then ends the program as it would have.
  ::raise(number);
}

// Holds the ending signals for as long as it lives.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int number : ending_signals) {
      sigaddset(&held, number);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld(EndingSignalsHeld&&) = delete;
  EndingSignalsHeld& operator=(EndingSignalsHeld&&) = delete;
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_{};
};

// A file of our own beside `target`, opened for writing; its name goes into `temporary`, and to
// the signal handler.
int open_temporary_beside(const std::string& target, std::string& temporary) {
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string stem = parent_of(target) + "." + name + "." + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + "-" + std::to_string(attempt) + ".tmp";
    const EndingSignalsHeld held;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 && temporary.size() < temporary_being_written.size()) {
      temporary.copy(temporary_being_written.data(), temporary.size());
      temporary_being_written.at(temporary.size()) = '\0';
      temporary_is_there = 1;
    }
    if (descriptor >= 0 || errno != EEXIST) {
      return descriptor;
    }
  }
  errno = EEXIST;
  return -1;
}

// Renames the file of our own over `target`, or removes it when `error` says the writing
// failed; the signal handler then has no file to remove. Returns 0 or the errno of the rename.
// The signals are not held here (the rename may wait on a slow disk): a handler that comes
// after the rename finds no file of that name to remove.
int put_temporary_in_place(const std::string& temporary, const std::string& target, int error) {
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    std::remove(temporary.c_str());
  }
  temporary_is_there = 0;
  return error;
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

void check_distinct_outputs(std::span<const NamedOutput> outputs) {
  std::vector<std::pair<const NamedOutput*, OutputPlace>> places;
  for (const NamedOutput& output : outputs) {
    if (output.path.empty() || output.path == standard_output_name) {
      continue;
    }
    OutputPlace place = place_of(output.path);
    for (const auto& [other, other_place] : places) {
      if (other_place == place) {
        throw Fault(Fault::Kind::bad_input,
                    other->option + " " + quoted_file_name(other->path) + " and " + output.option +
                        " " + quoted_file_name(output.path) +
                        " name the same file; each output needs one of its own");
      }
    }
    places.emplace_back(&output, std::move(place));
  }
}

void replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = followed_links(path);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  std::string temporary;
  const int descriptor = open_temporary_beside(target, temporary);
  if (descriptor < 0) {
    throw cannot_write_beside(path, target, errno);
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
  error = put_temporary_in_place(temporary, target, error);
  if (error != 0) {
    throw cannot_write(path, error);
  }
}

void remove_temporary_files_on_signals() {
  struct sigaction action {};
  action.sa_handler = remove_temporary_and_end;
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // unsigned in some C libraries
  sigemptyset(&action.sa_mask);
  for (const int number : ending_signals) {
    sigaddset(&action.sa_mask, number);
  }
  for (const int number : ending_signals) {
    // A signal the program was started to ignore (nohup, a shell's background job) stays so.
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      ::sigaction(number, &action, nullptr);
    }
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
