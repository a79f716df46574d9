// The hand-over between the program thread and the window's event loop: the newest picture,
// the program's outcome, and the wake-ups that go with them.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "console/graphics_screen.hpp"

namespace divesim {

struct Frame {
  GraphicsScreen::Pixels pixels{};
  std::array<Rgb, 4> colours{};  // colour number 0 is also the border
};

// How the program thread ended: status 0 and no message when the program returned.
struct ProgramOutcome {
  int status = 0;
  std::string first_line;
  std::string second_line;
};

// Shared by the program thread, the signal thread and the event loop, besides the key queue.
// Every SDL call made off the main thread happens here, under the lock, and only while the
// exchange is open: once the main thread has closed it to tear SDL down, nobody else calls SDL
// again.
class FrameExchange {
 public:
  // Main thread, once SDL's events work. False when a signal asked to quit before that.
  bool open(Uint32 frame_event, Uint32 end_event);
  // Main thread, before SDL goes away. Wakes nobody from then on.
  void close();

  // Program thread (and the main thread once, before the program starts): the newest picture.
  void publish(const GraphicsScreen& screen);
  // Program thread, last thing it does.
  void report_end(ProgramOutcome outcome);
  // Signal thread.
  void request_quit();

  // Main thread: copies the newest frame when it is newer than `sequence`.
  bool take_frame(Frame& frame, std::uint64_t& sequence);
  ProgramOutcome outcome();

 private:
  [[nodiscard]] bool push_locked(Uint32 type) const;

  std::mutex mutex_;
  Frame frame_;
  std::uint64_t frame_sequence_ = 0;
  bool wake_pending_ = false;
  bool open_ = false;
  bool closed_ = false;
  bool quit_requested_ = false;
  Uint32 frame_event_ = 0;
  Uint32 end_event_ = 0;
  ProgramOutcome outcome_;
};

}  // namespace divesim
