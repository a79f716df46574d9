// The hand-over of pictures and the program's end from the program thread to the event loop.
#include "platform/desktop/frame_exchange.hpp"

#include <utility>

namespace divesim {

bool FrameExchange::open(Uint32 frame_event, Uint32 end_event) {
  const std::lock_guard lock(mutex_);
  frame_event_ = frame_event;
  end_event_ = end_event;
  open_ = true;
  return !quit_requested_;
}

void FrameExchange::close() {
  const std::lock_guard lock(mutex_);
  open_ = false;
  closed_ = true;
}

void FrameExchange::publish(const GraphicsScreen& screen) {
  const std::lock_guard lock(mutex_);
  frame_.pixels = screen.pixels();
  for (int colour = 0; colour < 4; ++colour) {
    frame_.colours[static_cast<std::size_t>(colour)] = screen.shown_colour(colour);
  }
  ++frame_sequence_;
  if (!wake_pending_ && push_locked(frame_event_)) {
    wake_pending_ = true;  // one wake-up is enough for any number of frames until it is taken
  }
}

void FrameExchange::report_end(ProgramOutcome outcome) {
  const std::lock_guard lock(mutex_);
  outcome_ = std::move(outcome);
  static_cast<void>(push_locked(end_event_));
}

void FrameExchange::request_quit() {
  const std::lock_guard lock(mutex_);
  if (!open_) {
    quit_requested_ = true;
    return;
  }
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

bool FrameExchange::take_frame(Frame& frame, std::uint64_t& sequence) {
  const std::lock_guard lock(mutex_);
  wake_pending_ = false;
  if (sequence == frame_sequence_) {
    return false;
  }
  frame = frame_;
  sequence = frame_sequence_;
  return true;
}

ProgramOutcome FrameExchange::outcome() {
  const std::lock_guard lock(mutex_);
  return outcome_;
}

bool FrameExchange::push_locked(Uint32 type) const {
  if (!open_ || closed_) {
    return false;
  }
  SDL_Event event{};
  event.type = type;
  return SDL_PushEvent(&event) == 1;
}

}  // namespace divesim
