// The hand-over from the program thread to the window's event loop.
// It carries the changed part of the picture, the window title's state, the program's outcome,
// and the wake-ups that go with them.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "base/thread_annotations.hpp"
#include "console/graphics_screen.hpp"
#include "dive/tick_timer.hpp"

namespace divesim {

// What the window shows: the picture, its four shown colours, and whether the dive waits in the
// pause (the window title says so).
struct Frame {
  GraphicsScreen::Pixels pixels{};
  std::array<Rgb, 4> colours{};  // colour number 0 is also the border
  bool paused = false;
  ReplayStatus replay;  // what a steered replay says beside the picture
};

// What changed in a Frame since the event loop last took it.
struct FrameUpdate {
  ChangedRegion pixels;  // empty: no pixel changed
  bool colours = false;  // the shown colours changed: everything is painted again
  bool title = false;    // `paused` changed
  bool replay = false;   // `replay` changed: the title and the band
  [[nodiscard]] bool any() const { return colours || title || replay || !pixels.empty(); }
};

// How the program thread ended: what it threw, or null when the program returned.
struct ProgramOutcome {
  std::exception_ptr thrown;
};

// Shared by the program thread, the signal thread and the event loop, besides the key queue.
// Every SDL call made off the main thread happens here, under the lock, and only while the
// exchange is open: once the main thread has closed it to tear SDL down, nobody else calls SDL
// again. Only changed regions are copied, on both sides.
class FrameExchange {
 public:
  // Main thread, once SDL's events work. False when a signal asked to quit before that.
  bool open(Uint32 frame_event, Uint32 end_event);
  // Main thread, before SDL goes away. Wakes nobody from then on.
  void close();

  // Program thread (and the main thread once, before the program starts): the screen's changes
  // (the region and colours that `changes` names) and the pause state.
  void publish(const GraphicsScreen& screen, const ScreenChanges& changes, bool paused,
               const ReplayStatus& replay = {});
  // Program thread, last thing it does.
  void report_end(ProgramOutcome outcome);
  // Signal thread.
  void request_quit();

  // Main thread: brings `frame` up to date with what was published since the last call and
  // says what changed. `frame` is the event loop's own copy, kept between calls.
  FrameUpdate take_frame(Frame& frame);
  ProgramOutcome outcome();

 private:
  [[nodiscard]] bool push_locked(Uint32 type) const DIVESIM_REQUIRES(mutex_);

  Mutex mutex_;
  Frame frame_ DIVESIM_GUARDED_BY(mutex_);
  FrameUpdate pending_ DIVESIM_GUARDED_BY(mutex_);
  bool wake_pending_ DIVESIM_GUARDED_BY(mutex_) = false;
  bool open_ DIVESIM_GUARDED_BY(mutex_) = false;
  bool closed_ DIVESIM_GUARDED_BY(mutex_) = false;
  bool quit_requested_ DIVESIM_GUARDED_BY(mutex_) = false;
  Uint32 frame_event_ DIVESIM_GUARDED_BY(mutex_) = 0;
  Uint32 end_event_ DIVESIM_GUARDED_BY(mutex_) = 0;
  ProgramOutcome outcome_ DIVESIM_GUARDED_BY(mutex_);
};

}  // namespace divesim
