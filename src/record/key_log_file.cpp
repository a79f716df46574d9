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

KeyLogFile::~KeyLogFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

std::string KeyLogFile::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    return "cannot write '" + path + "': " + std::strerror(errno);
  }
  return {};
}

bool KeyLogFile::write_line(std::string_view line) {
  if (file_ == nullptr) {
    return false;
  }
  return std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
         std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
}

}  // namespace divesim
