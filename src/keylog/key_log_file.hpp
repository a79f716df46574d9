// Key logs in files: reading one for a replay, writing one line by line for a recording.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/output_file.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {

// How messages name the log in `path`: the path itself, or "standard input" for "-".
std::string log_name_of(const std::string& path);

// How much of the start of a log read_key_log_file keeps for its caller: a lesson's heading is
// found there.
inline constexpr std::size_t kept_start_of_log = 8192;

// The checked log in `path` ("-": standard input, read to its end), read a block at a time: the
// memory it takes grows with its keys alone. Throws Fault (bad_input) with "FILE:LINE: what"
// for the first fault, found as soon as the line is read (a line longer than
// key_log_longest_line stops the reading there), or "cannot read 'FILE': why". When
// `start_of_log` is given, it gets the first kept_start_of_log bytes of what was read.
CheckedKeyLog read_key_log_file(const std::string& path, std::string* start_of_log = nullptr);

// Which file `path` names now (for "-", the one standard input reads), or nothing if there is
// none to see.
std::optional<FileIdentity> identity_of_path(const std::string& path);

// The file a recording writes. It is opened, locked and checked first and left as it was; only
// begin() empties it and writes the header, once the run can begin. Each line then goes to the
// system in one write as soon as it is written, so that a run cut short (the window closed, a
// signal) leaves every line so far in the file.
class KeyLogFile {
 public:
  KeyLogFile() = default;
  KeyLogFile(const KeyLogFile&) = delete;
  KeyLogFile& operator=(const KeyLogFile&) = delete;
  KeyLogFile(KeyLogFile&&) = delete;
  KeyLogFile& operator=(KeyLogFile&&) = delete;
  // Closes the file, which unlocks it. A file that open() made and begin() never wrote is
  // removed again: a run that could not begin leaves nothing behind.
  ~KeyLogFile();

  // Opens `path` for writing (making it, or the file a dangling symbolic link leads to, if there
  // is none), without changing it, and takes an exclusive advisory lock (flock) on it for as long
  // as it is open. Throws Fault (failed) when it is not a regular file, cannot be opened, or
  // another process holds the lock (another recording of the same file); Fault (bad_input) when it
  // is the file `input` (named `input_path`), the log the run replays.
  void open(const std::string& path, const std::optional<FileIdentity>& input,
            const std::string& input_path);
  // Empties the file and writes `header` (lines, each with its line end) to the disk (fdatasync).
  // Throws Fault (failed) when that cannot be done.
  void begin(std::string_view header);
  [[nodiscard]] bool begun() const { return begun_; }
  // One line and its line end. Throws Fault (failed) when it cannot be written whole; a part
  // that went in is taken out again, so that the file holds whole lines only.
  void write_line(std::string_view line);

 private:
  [[noreturn]] void fail(int error) const;

  std::string path_;
  std::string made_path_;  // the file open() made: `path_`, or where its links lead
  int descriptor_ = -1;
  bool made_here_ = false;
  bool begun_ = false;
};

}  // namespace divesim
