// Key logs in files: reading one for a replay, writing one line by line for a recording.
#pragma once

#include <string>
#include <string_view>

#include "record/key_timeline.hpp"

namespace divesim {

// The checked log in `path`, or `fault` saying what is wrong, in the form "FILE:LINE: what"
// (or "cannot read 'FILE': why").
struct KeyLogFileReading {
  CheckedKeyLog checked;
  std::string fault;
};
KeyLogFileReading read_key_log_file(const std::string& path);

// The file a recording writes. Each line goes to the system in one write as soon as it is
// written, so that a run cut short (the window closed, a signal) leaves every line so far in the
// file.
class KeyLogFile {
 public:
  KeyLogFile() = default;
  KeyLogFile(const KeyLogFile&) = delete;
  KeyLogFile& operator=(const KeyLogFile&) = delete;
  KeyLogFile(KeyLogFile&&) = delete;
  KeyLogFile& operator=(KeyLogFile&&) = delete;
  ~KeyLogFile();

  // Creates `path`, or empties it; the empty text, or what went wrong ("cannot write ...").
  std::string open(const std::string& path);
  // One line and its line end; false when it could not be written.
  bool write_line(std::string_view line);

 private:
  int descriptor_ = -1;
};

}  // namespace divesim
