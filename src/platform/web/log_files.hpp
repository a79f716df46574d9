// Key log files in the page: Save offers the run's log as a file; Load (a file chooser) or a file
// dropped on the page hands one to the program to replay.
#pragma once

#include <optional>
#include <string>

namespace divesim {

// A log file the user loaded, read whole; no text when it is too large for a key log.
struct LoadedLog {
  std::string name;
  std::optional<std::string> text;
};

// The largest log file the page reads: tens of thousands of keys, far more than any dive.
inline constexpr int largest_log_size = 1 << 20;

// Has the Load button, dropped files and changes of the address wake the program.
void install_log_loading();

// Fetches the key log at `path` (the query's ?replay=PATH) from the page's own site, which then
// waits as a loaded log file does; a path of another site is refused, and a log that cannot be
// fetched is said, with the server's answer.
void fetch_key_log_to_replay(const std::string& path);

// The log file the user loaded since the last call, if any.
std::optional<LoadedLog> take_loaded_log_file();

// Offers `text` as a key log file to download.
void save_log_file(const std::string& text);

}  // namespace divesim
