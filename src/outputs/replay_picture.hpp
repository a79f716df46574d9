// --screenshot: a key log replayed with no window, its picture written as a PNG file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace divesim {

struct ReplayPictureRequest {
  std::string log_path;
  std::optional<std::uint64_t> at_tick;  // the picture after this tick; else where the log ends
  std::string picture_path;              // a file, or "-" for standard output
  int scale = 0;                         // 0: 320 x 200; K: K x 320 by K x 240
};

// Checks the picture's path (output_file.hpp's rules: status 1 for what is not a regular file,
// 2 for the log itself), reads the log, checks that the run reaches the tick, replays it unpaced
// to there (or to where it comes to rest after the log's last key, or to the dive's end) and
// writes the screen as a PNG. While the replay runs longer than a second, and standard error is
// a terminal, it shows there how far it has come. Throws Fault with what went wrong: bad_input
// for the log or the tick, failed for the picture.
void write_replay_picture(const ReplayPictureRequest& request);

}  // namespace divesim
