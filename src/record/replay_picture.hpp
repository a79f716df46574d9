// --screenshot: a key log replayed with no window, its picture written as a PNG file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "record/key_timeline.hpp"

namespace divesim {

struct ReplayPictureRequest {
  std::string log_path;  // named in the messages
  CheckedKeyLog log;
  std::optional<std::uint64_t> at_tick;  // the picture after this tick; else where the log ends
  std::string picture_path;
  int scale = 0;  // 0: 320 x 200; K: K x 320 by K x 240
};

struct ReplayPictureOutcome {
  int status = 0;       // 0; 1 when the picture cannot be written; 2 when the tick is never reached
  std::string message;  // one line for standard error, without the program's name; or empty
};

// Checks that the run reaches the tick, replays it unpaced to there (or to where it comes to
// rest after the log's last key, or to the dive's end) and writes the screen as a PNG.
ReplayPictureOutcome write_replay_picture(const ReplayPictureRequest& request);

}  // namespace divesim
