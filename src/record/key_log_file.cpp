// Reading a whole log file; writing one line at a time. Plain POSIX calls: the C++ streams would
// bring their locales into every build, the web page's included, which has no files at all.
#include "record/key_log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace divesim {
namespace {

// The whole of the file at `path`, or the errno of what went wrong.
struct FileText {
  std::string text;
  int error = 0;
};

FileText read_whole_file(const std::string& path) {
  FileText file;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes a mode only when it creates
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    file.error = errno;
    return file;
  }
  std::array<char, 4096> block{};
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      file.error = errno;
      break;
    }
    if (got == 0) {
      break;
    }
    file.text.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return file;
}

// Writes all of `bytes`, however many calls the system needs; false on an error.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

KeyLogFileReading read_key_log_file(const std::string& path) {
  KeyLogFileReading reading;
  const FileText file = read_whole_file(path);
  if (file.error != 0) {
    reading.fault = "cannot read '" + path + "': " + std::strerror(file.error);
    return reading;
  }
  CheckedKeyLogReading checked = read_key_log(file.text);
  if (checked.fault) {
    reading.fault = path + ":" + std::to_string(checked.fault->line) + ": " + checked.fault->what;
    return reading;
  }
  reading.checked = std::move(checked.checked);
  return reading;
}

KeyLogFile::~KeyLogFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

std::string KeyLogFile::open(const std::string& path) {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) {
    return "cannot write '" + path + "': " + std::strerror(errno != 0 ? errno : EIO);
  }
  return {};
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes to the file
bool KeyLogFile::write_line(std::string_view line) {
  if (descriptor_ < 0) {
    return false;
  }
  // The line and its end in one write: the system has the whole line, or the write failed.
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line).push_back('\n');
  return write_all(descriptor_, whole);
}

}  // namespace divesim
