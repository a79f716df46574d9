// The hand-over of pictures and the program's end from the program thread to the event loop.
#include "platform/desktop/frame_exchange.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace divesim {
namespace {

// Copies the pixels of `region` from one picture to another.
void copy_region(const GraphicsScreen::Pixels& from, GraphicsScreen::Pixels& to,
                 const ChangedRegion& region) {
  // The rectangle's right and bottom edges are exclusive. Pixels lie row after row, 320 to a row,
  // so with left 5, row 2 starts at index 2 * 320 + 5 = 645, the same place in both pictures.
  region.for_each_rect([&](const PixelRect& rect) {
    const auto width = static_cast<std::ptrdiff_t>(rect.right - rect.left);
    for (int row = rect.top; row < rect.bottom; ++row) {
      const auto start = static_cast<std::ptrdiff_t>(row) * GraphicsScreen::width_px + rect.left;
      std::copy_n(from.begin() + start, width, to.begin() + start);
    }
  });
}

}  // namespace

// A picture published before this call could wake nobody, so its wake-up is sent here; otherwise
// it would wait for the next change.
bool FrameExchange::open(Uint32 frame_event, Uint32 end_event) {
  const MutexLock lock(mutex_);
  frame_event_ = frame_event;
  end_event_ = end_event;
  open_ = true;
  if (pending_.any()) {
    wake_pending_ = push_locked(frame_event_);
  }
  return !quit_requested_;
}

// Taking the lock waits for a push already under way on another thread; later ones see the flags
// and leave SDL alone.
void FrameExchange::close() {
  const MutexLock lock(mutex_);
  open_ = false;
  closed_ = true;
}

void FrameExchange::publish(const GraphicsScreen& screen, const ScreenChanges& changes, bool paused,
                            const ReplayStatus& replay) {
  const MutexLock lock(mutex_);
  copy_region(screen.pixels(), frame_.pixels, changes.pixels);
  // Regions add up until the event loop takes them, while the pixels are overwritten: a slow loop
  // skips pictures but misses no changed area.
  pending_.pixels.add(changes.pixels);
  if (changes.colours) {
    for (int colour = 0; colour < 4; ++colour) {
      frame_.colours[static_cast<std::size_t>(colour)] = screen.shown_colour(colour);
    }
    pending_.colours = true;
  }
  if (paused != frame_.paused) {
    frame_.paused = paused;
    pending_.title = !pending_.title;  // set twice before it was taken: nothing to change
  }
  if (replay != frame_.replay) {
    frame_.replay = replay;
    pending_.replay = true;
  }
  // The flag is set only when the push succeeded, so after a refused push the next call tries
  // again, even if nothing further changed.
  if (pending_.any() && !wake_pending_ && push_locked(frame_event_)) {
    wake_pending_ = true;  // one wake-up is enough for any number of frames until it is taken
  }
}

void FrameExchange::report_end(ProgramOutcome outcome) {
  const MutexLock lock(mutex_);
  outcome_ = std::move(outcome);
  static_cast<void>(push_locked(end_event_));
}

// Before opening, the request is remembered for open() to return; after closing, it is merely
// noted, without calling SDL.
void FrameExchange::request_quit() {
  const MutexLock lock(mutex_);
  if (!open_) {
    quit_requested_ = true;
    return;
  }
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

// Only changed parts are copied, so `frame` must be the same object each time. Clearing the
// wake-up flag under the same lock as the changes means that a later publish sends a new event.
FrameUpdate FrameExchange::take_frame(Frame& frame) {
  const MutexLock lock(mutex_);
  wake_pending_ = false;
  const FrameUpdate update = pending_;
  pending_.pixels.clear();
  pending_.colours = false;
  pending_.title = false;
  pending_.replay = false;
  copy_region(frame_.pixels, frame.pixels, update.pixels);
  if (update.colours) {
    frame.colours = frame_.colours;
  }
  frame.paused = frame_.paused;
  if (update.replay) {
    frame.replay = frame_.replay;
  }
  return update;
}

ProgramOutcome FrameExchange::outcome() {
  const MutexLock lock(mutex_);
  return outcome_;
}

// SDL_PushEvent returns 1 only when the event was queued; 0 means filtered out, and a negative
// value an error such as a full queue.
bool FrameExchange::push_locked(Uint32 type) const {
  if (!open_ || closed_) {
    return false;
  }
  SDL_Event event{};
  event.type = type;
  return SDL_PushEvent(&event) == 1;
}

}  // namespace divesim
