// Reading a whole log file; writing one line at a time.
#include "record/key_log_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace divesim {

KeyLogFileReading read_key_log_file(const std::string& path) {
  KeyLogFileReading reading;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reading.fault = "cannot read '" + path + "': " + std::strerror(errno);
    return reading;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    reading.fault = "cannot read '" + path + "': " + std::strerror(errno);
    return reading;
  }
  CheckedKeyLogReading checked = read_key_log(text.str());
  if (checked.fault) {
    reading.fault = path + ":" + std::to_string(checked.fault->line) + ": " + checked.fault->what;
    return reading;
  }
  reading.checked = std::move(checked.checked);
  return reading;
}

std::string KeyLogFile::open(const std::string& path) {
  errno = 0;
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) {
    return "cannot write '" + path + "': " + std::strerror(errno != 0 ? errno : EIO);
  }
  return {};
}

bool KeyLogFile::write_line(std::string_view line) {
  if (!file_.is_open()) {
    return false;
  }
  // flush hands the line to the system: it is in the file even if the process ends at once.
  file_ << line << '\n' << std::flush;
  return static_cast<bool>(file_);
}

}  // namespace divesim
