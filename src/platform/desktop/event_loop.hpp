// The window's event loop on the main thread: keys to the console, frames to the window, and
// the ways the run ends.
#pragma once

#include <SDL.h>

#include "console/key_queue.hpp"
#include "platform/desktop/frame_exchange.hpp"
#include "platform/desktop/sdl_window.hpp"

namespace divesim {

struct LoopEvents {
  Uint32 frame = 0;  // a new picture waits in the exchange
  Uint32 end = 0;    // the program thread has ended
};

// Runs until the program thread reports its end. Sleeps in SDL_WaitEvent, so a page or the
// pause costs no CPU; it repaints for a new frame, an expose or a resize, never on a timer.
// Closing the window, SIGINT and SIGTERM end the process from inside, with status 0.
void run_event_loop(FrameExchange& exchange, Window& window, KeyboardSink& keys,
                    const LoopEvents& events);

// Closes the window for good, at the end of the run. From here on no other thread calls SDL.
void close_window(FrameExchange& exchange, Window& window);

// Ends the process at once with status 0: the program thread may be blocked in a key wait or
// asleep until its next tick, and it has nothing to save.
[[noreturn]] void quit_now(FrameExchange& exchange, Window& window);

}  // namespace divesim
