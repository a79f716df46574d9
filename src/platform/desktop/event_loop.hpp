// The window's event loop on the main thread: keys in, frames out, and how the run ends.
#pragma once

#include <SDL.h>

#include "console/key_queue.hpp"
#include "platform/desktop/desktop_window.hpp"
#include "platform/desktop/frame_exchange.hpp"

namespace divesim {

struct LoopEvents {
  Uint32 frame = 0;  // a new picture waits in the exchange
  Uint32 end = 0;    // the program thread has ended
};

// How the event loop ended.
enum class LoopEnd {
  program_ended,  // the program thread reported its end
  quit,           // the window was closed, or SIGINT or SIGTERM asked the run to end
  failed,         // SDL could not wait for events; the fatal report has said why
};

// Runs until the program thread reports its end, or the user or a signal ends the run. Sleeps
// in SDL_WaitEvent, so a page or the pause costs no CPU; it repaints for a new frame, an expose
// or a resize, never on a timer. When it ends for any reason but the first, the program thread
// may still be blocked, and the caller ends the process (run_platform).
LoopEnd run_event_loop(FrameExchange& exchange, DesktopWindow& window, KeyboardSink& keys,
                       const LoopEvents& events);

// Closes the window for good, at the end of the run. From here on no other thread calls SDL.
void close_window(FrameExchange& exchange, DesktopWindow& window);

}  // namespace divesim
