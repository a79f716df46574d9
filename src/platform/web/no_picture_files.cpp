// The page has no files to write to: --screenshot, a replayed dive's picture as a PNG file, is
// the desktop program's.
#include "console/fault.hpp"
#include "record/replay_picture.hpp"

namespace divesim {

void write_replay_picture(const ReplayPictureRequest& /*request*/) {
  throw Fault(Fault::Kind::failed,
              "--screenshot writes a file, which a web page cannot; the desktop program can");
}

}  // namespace divesim
