// Reading a log file a block at a time; writing one line at a time. Plain POSIX calls: the C++
// streams would bring their locales into every build, the web page's included, which has no
// files at all.
#include "keylog/key_log_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/fault.hpp"
#include "files/message_text.hpp"

namespace divesim {
namespace {

// Closes a descriptor when it goes (standard input stays open).
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile(OpenFile&&) = delete;
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile() {
    if (descriptor_ > STDIN_FILENO) {
      ::close(descriptor_);
    }
  }
  [[nodiscard]] int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// Writes all of `bytes`, however many calls the system needs: 0, or the errno of the failure.
int write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return written < 0 ? errno : EIO;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

std::string log_name_of(const std::string& path) {
  return path == standard_input_name ? "standard input" : path;
}

CheckedKeyLog read_key_log_file(const std::string& path, std::string* start_of_log) {
  const bool from_standard_input = path == standard_input_name;
  // open takes a mode only when it creates.
  // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
  const OpenFile file(from_standard_input ? STDIN_FILENO
                                          : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // NOLINTEND(cppcoreguidelines-pro-type-vararg)
  const std::string name = log_name_of(path);
  if (file.descriptor() < 0) {
    throw Fault(Fault::Kind::bad_input,
                "cannot read " + quoted_file_name(name) + ": " + std::strerror(errno));
  }
  const LogOrigin origin = LogOrigin::file(name);
  KeyLogParser parser(origin);
  std::string partial;  // the line read so far, not yet ended
  std::array<char, 65536> block{};
  for (;;) {
    const ssize_t got = ::read(file.descriptor(), block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      throw Fault(Fault::Kind::bad_input,
                  "cannot read " + quoted_file_name(name) + ": " + std::strerror(errno));
    }
    if (got == 0) {
      break;
    }
    std::string_view bytes(block.data(), static_cast<std::size_t>(got));
    if (start_of_log != nullptr && start_of_log->size() < kept_start_of_log) {
      start_of_log->append(bytes.substr(0, kept_start_of_log - start_of_log->size()));
    }
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (partial.size() + piece.size() > key_log_longest_line + 1) {  // + 1: a CR before LF
        throw origin.fault(parser.lines_read() + 1, "a line longer than " +
                                                        std::to_string(key_log_longest_line) +
                                                        " bytes; no key log has one");
      }
      if (end == std::string_view::npos) {
        partial.append(piece);
        break;
      }
      std::string_view line = piece;
      if (!partial.empty()) {
        partial.append(piece);
        line = partial;
      }
      parser.read_line(line);
      partial.clear();
      bytes.remove_prefix(end + 1);
    }
  }
  if (!partial.empty() || parser.lines_read() == 0) {
    parser.read_line(partial);
  }
  return check_key_log(std::move(parser).log(), origin);
}

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat status {};
  if (path == standard_input_name ? ::fstat(STDIN_FILENO, &status) != 0
                                  : ::stat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return FileIdentity{status.st_dev, status.st_ino};
}

KeyLogFile::~KeyLogFile() {
  if (descriptor_ < 0) {
    return;
  }
  if (made_here_ && !begun_) {
    // Only if the name still leads to the file made here.
    struct stat named {};
    struct stat opened {};
    if (::lstat(made_path_.c_str(), &named) == 0 && ::fstat(descriptor_, &opened) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && opened.st_size == 0) {
      ::unlink(made_path_.c_str());
    }
  }
  ::close(descriptor_);
}

void KeyLogFile::open(const std::string& path, const std::optional<FileIdentity>& input,
                      const std::string& input_path) {
  check_output(path, input, input_path, "the key log");
  path_ = path;
  // Where a symbolic link leads, so that a link to a new name makes that file, as an output's
  // does; the link stays.
  made_path_ = followed_links(path);
  // First try to make it, to know whether it was there before. O_NONBLOCK: a FIFO put in its
  // place meanwhile is refused at once rather than waited on.
  constexpr int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
  descriptor_ = ::open(made_path_.c_str(), flags | O_CREAT | O_EXCL, 0666);
  made_here_ = descriptor_ >= 0;
  if (descriptor_ < 0 && errno == EEXIST) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes a mode only when it creates
    descriptor_ = ::open(path.c_str(), flags);
  }
  if (descriptor_ < 0) {
    const int error = errno;
    // A FIFO put in its place meanwhile (ENXIO: no reader) is said as the check says it.
    check_output(path, input, input_path, "the key log");
    fail(error);
  }
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    fail(errno);
  }
  // What it is now, should it have changed since the check.
  if (!S_ISREG(status.st_mode)) {
    check_output(path, input, input_path, "the key log");
    fail(EINVAL);
  }
  if (input && *input == FileIdentity{status.st_dev, status.st_ino}) {
    check_output(path, input, input_path, "the key log");
  }
  // Blocking writes from here on: F_SETFL with no flags clears O_NONBLOCK.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): F_SETFL's flags are its third argument
  if (::fcntl(descriptor_, F_SETFL, 0) != 0) {
    fail(errno);
  }
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      throw Fault(Fault::Kind::failed, "the key log " + quoted_file_name(path) +
                                           " is being recorded by another run; one at a time");
    }
    fail(errno);
  }
}

void KeyLogFile::begin(std::string_view header) {
  if (::ftruncate(descriptor_, 0) != 0) {
    fail(errno);
  }
  begun_ = true;
  if (const int error = write_all(descriptor_, header); error != 0) {
    fail(error);
  }
  if (::fdatasync(descriptor_) != 0 && errno != EINVAL && errno != EROFS) {
    fail(errno);
  }
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes to the file
void KeyLogFile::write_line(std::string_view line) {
  // The line and its end in one write: the system has the whole line, or the write failed.
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line).push_back('\n');
  const off_t end = ::lseek(descriptor_, 0, SEEK_CUR);
  if (const int error = write_all(descriptor_, whole); error != 0) {
    // A part of the line may have gone in: the log keeps whole lines only.
    if (end >= 0 && ::ftruncate(descriptor_, end) == 0) {
      ::lseek(descriptor_, end, SEEK_SET);
    }
    fail(error);
  }
}

void KeyLogFile::fail(int error) const {
  throw Fault(Fault::Kind::failed, "cannot write the key log " + quoted_file_name(path_) + ": " +
                                       std::strerror(error != 0 ? error : EIO));
}

}  // namespace divesim
