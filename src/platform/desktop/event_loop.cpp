// The window's event loop: SDL events in, key texts to the console, frames to the window.
#include "platform/desktop/event_loop.hpp"

#include <iterator>
#include <optional>

#include "platform/desktop/sdl_keyboard.hpp"
#include "platform/desktop/x11_num_lock.hpp"
#include "platform/shared/fatal_report.hpp"

namespace divesim {
namespace {

// The window events after which the window shows nothing until it is painted again.
bool window_needs_repaint(Uint8 window_event) {
  switch (window_event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return true;
    default:
      return false;
  }
}

unsigned with_num_lock(unsigned modifiers, bool num_lock) {
  const auto lock = static_cast<unsigned>(KMOD_NUM);
  return (modifiers & ~lock) | (num_lock ? lock : 0U);
}

}  // namespace

// SDL_Quit is not called: the process ends right after, and the system reclaims the rest. On
// X11, SDL wakes the event loop from other threads by sending an event to the window over a
// second connection to the X server; such a wake-up may still be on its way when the window is
// destroyed over the first, and the X server then answers it with a BadWindow error. Nothing
// reads that answer unless SDL_Quit closes the second connection, and then Xlib's default error
// handler would end the process with status 1.
void close_window(FrameExchange& exchange, DesktopWindow& window) {
  exchange.close();
  window.destroy();
}

LoopEnd run_event_loop(FrameExchange& exchange, DesktopWindow& window, KeyboardSink& keys,
                       const LoopEvents& events) {
  KeyboardTranslator keyboard(keys);
  Frame frame;  // the picture the window shows, brought up to date with each new frame
  // The Num Lock state of the X key event that SDL turns into the next SDL_KEYDOWN. SDL's own
  // idea of it is not updated when another program switches the lock.
  bool num_lock_known = false;
  bool num_lock = false;
  bool program_ended = false;
  for (;;) {
    SDL_Event event{};
    if (SDL_WaitEvent(&event) == 0) {
      report_fault(Fault::illegal_function_call(SDL_GetError()));
      return LoopEnd::failed;
    }
    bool repaint = false;
    bool new_frame = false;
    do {
      switch (event.type) {
        case SDL_QUIT:
          return LoopEnd::quit;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            return LoopEnd::quit;
          }
          repaint = repaint || window_needs_repaint(event.window.event);
          break;
        case SDL_SYSWMEVENT:
          if (event.syswm.msg != nullptr) {
            const std::optional<bool> lock = x11::num_lock_of(*event.syswm.msg);
            num_lock_known = lock.has_value();
            num_lock = lock.value_or(false);
          }
          break;
        case SDL_KEYDOWN:
          if (num_lock_known) {
            event.key.keysym.mod =
                static_cast<Uint16>(with_num_lock(event.key.keysym.mod, num_lock));
            SDL_SetModState(static_cast<SDL_Keymod>(with_num_lock(SDL_GetModState(), num_lock)));
            num_lock_known = false;
          }
          if (keyboard.on_key_down(event.key.keysym) == WindowCommand::toggle_full_screen) {
            window.toggle_full_screen();
          }
          break;
        case SDL_KEYUP:
          keyboard.on_key_up(event.key.keysym);
          break;
        case SDL_TEXTINPUT:
          keyboard.on_text_input(std::data(event.text.text));
          break;
        default:
          if (event.type == events.frame) {
            new_frame = true;
          } else if (event.type == events.end) {
            program_ended = true;
          }
          break;
      }
    } while (!program_ended && SDL_PollEvent(&event) == 1);
    keyboard.on_batch_end();
    window.refresh_title();  // a key of this batch may have been the one the log had no room for
    if (program_ended) {
      return LoopEnd::program_ended;
    }
    if (new_frame || repaint) {
      const FrameUpdate update = exchange.take_frame(frame);
      if (repaint) {
        window.show(frame, {{}, false, update.title, update.replay});
        window.repaint(frame);
      } else {
        window.show(frame, update);
      }
    }
  }
}

}  // namespace divesim
