// Preloaded into the program (LD_PRELOAD) by the file cases, to see and steer what it asks of the
// system at moments a test cannot reach from outside. Each variable is read on the call:
//   DIVESIM_SHIM_LOG=FILE        each fsync and rename appends one line to FILE: "fsync PATH"
//                                (the file the descriptor has open) or "rename FROM TO".
//   DIVESIM_SHIM_STALL=CALL      the first call of that kind ("fsync", "rename", or "open PATH"
//                                for the opening of PATH) appends "stalled CALL" and waits up to a
//                                minute before it goes on: a moment at which the test sends a
//                                signal.
//   DIVESIM_SHIM_SWAP=PATH:KIND  the first opening of PATH first puts a FIFO ("fifo") or a
//                                symbolic link to /dev/null ("device") in its place: what another
//                                process could do between the program's check and its open.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// The function of that name after this library: the C library's own.
template <typename Function>
Function next(const char* name) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym hands back a void*
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);

void log_line(const std::string& line) {
  const std::string_view log = variable("DIVESIM_SHIM_LOG");
  if (log.empty()) {
    return;
  }
  static const auto real_open = next<OpenFunction>("open");
  const std::string path(log);
  const int descriptor = real_open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor >= 0) {
    const std::string whole = line + "\n";
    [[maybe_unused]] const ssize_t written = write(descriptor, whole.data(), whole.size());
    close(descriptor);
  }
}

// The first call that DIVESIM_SHIM_STALL names says so and waits for the test's signal.
void stall_if_asked(const std::string& call) {
  static std::atomic_flag stalled;
  if (variable("DIVESIM_SHIM_STALL") != call || stalled.test_and_set()) {
    return;
  }
  log_line("stalled " + call);
  // A minute, in waits of a tenth of a second: a signal that ThreadSanitizer held back (it
  // holds one that comes while the thread is outside a blocking call, until its next call) is
  // then given within a moment, not when the minute is over.
  constexpr int a_minute = 60000;
  constexpr int a_tenth = 100;
  for (int waited = 0; waited < a_minute; waited += a_tenth) {
    poll(nullptr, 0, a_tenth);
  }
}

// The first opening of the path that DIVESIM_SHIM_SWAP names finds something else there.
void swap_if_asked(const char* path) {
  static std::atomic_flag swapped;
  const std::string_view swap = variable("DIVESIM_SHIM_SWAP");
  const std::size_t colon = swap.rfind(':');
  if (colon == std::string_view::npos || swap.substr(0, colon) != path || swapped.test_and_set()) {
    return;
  }
  unlink(path);
  if (swap.substr(colon + 1) == "fifo") {
    mkfifo(path, 0600);
  } else {
    [[maybe_unused]] const int made = symlink("/dev/null", path);
  }
}

int open_with(const char* path, int flags, mode_t mode) {
  swap_if_asked(path);
  stall_if_asked(std::string("open ") + path);
  static const auto real_open = next<OpenFunction>("open");
  return real_open(path, flags, mode);
}

// open's mode is there only when it may make the file.
mode_t mode_of(int flags, va_list& arguments) {
  if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) {
    return 0;
  }
  // The mode is open's third argument.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay)
  return static_cast<mode_t>(va_arg(arguments, unsigned int));
}

}  // namespace

// The C library's names, as the program calls them.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg, readability-identifier-naming, cert-dcl37-c,
// cert-dcl51-cpp, bugprone-reserved-identifier)
extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return open_with(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return open_with(path, flags, mode);
}

// A fortified build's checked opening.
int __open_2(const char* path, int flags) {
  return open_with(path, flags, 0);
}

int __open64_2(const char* path, int flags) {
  return open_with(path, flags, 0);
}

int fsync(int descriptor) {
  std::array<char, 4096> path{};
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = readlink(link.c_str(), path.data(), path.size() - 1);
  log_line("fsync " + std::string(path.data(), length > 0 ? static_cast<std::size_t>(length) : 0));
  stall_if_asked("fsync");
  static const auto real_fsync = next<int (*)(int)>("fsync");
  return real_fsync(descriptor);
}

int rename(const char* from, const char* to) {
  log_line(std::string("rename ") + from + " " + to);
  stall_if_asked("rename");
  static const auto real_rename = next<int (*)(const char*, const char*)>("rename");
  return real_rename(from, to);
}

}  // extern "C"
// NOLINTEND(cppcoreguidelines-pro-type-vararg, readability-identifier-naming, cert-dcl37-c,
// cert-dcl51-cpp, bugprone-reserved-identifier)
