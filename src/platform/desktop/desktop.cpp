// The desktop backend: sets up the window, wires the program to it, and runs the two threads.
//
// The main thread owns everything SDL: it opens the window, runs the event loop, feeds the
// console's key queue and paints. The program runs on a thread of its own and touches SDL only
// through the FrameExchange. A third, small thread waits for SIGINT and SIGTERM.
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "base/exit_status.hpp"
#include "base/fault.hpp"
#include "platform/desktop/desktop_timer.hpp"
#include "platform/desktop/desktop_window.hpp"
#include "platform/desktop/event_loop.hpp"
#include "platform/desktop/frame_exchange.hpp"
#include "platform/desktop/signal_watcher.hpp"
#include "platform/desktop/video_driver.hpp"
#include "platform/desktop/window_display.hpp"
#include "platform/platform.hpp"

namespace divesim {
namespace {

// What the program thread threw, carried to the main thread, which throws it again once the
// window is closed.
ProgramOutcome run_program(const Program& program, GraphicsScreen& screen, TextConsole& console,
                           TickTimer& timer) {
  try {
    program(screen, console, timer);
  } catch (...) {
    return {std::current_exception()};
  }
  return {};
}

// Ends the process where it stands, with the status main's last checks give for `status`. The
// program thread may be blocked in a key wait or asleep until its next tick, and has nothing to
// save; std::_Exit ends it there and runs no destructors or exit handlers that could race with
// it.
[[noreturn]] void end_now(const PlatformOptions& options, int status) {
  std::_Exit(options.last_checks ? options.last_checks(status) : status);
}

}  // namespace

void run_platform(const Program& program, const PlatformOptions& options) {
  FrameExchange exchange;
  const SignalWatcher signals([&exchange] { exchange.request_quit(); },
                              [&options] { end_now(options, exit_status::success); });

  open_video();
  if (options.before_window) {
    try {
      options.before_window();
    } catch (const Fault&) {
      SDL_Quit();
      throw;
    }
  }
  DesktopWindow window;
  Uint32 first_event = 0;
  try {
    window.open(options);
    first_event = SDL_RegisterEvents(2);
    if (first_event == static_cast<Uint32>(-1)) {
      throw Fault::illegal_function_call(SDL_GetError());
    }
  } catch (const Fault&) {
    window.destroy();
    SDL_Quit();
    throw;
  }
  const LoopEvents events{first_event, first_event + 1};
  if (!exchange.open(events.frame, events.end)) {  // a signal came first
    close_window(exchange, window);
    end_now(options, exit_status::success);
  }

  GraphicsScreen screen;
  TextConsole console(screen);
  screen.attach_console(console);
  WindowDisplay display(exchange);
  DesktopTimer timer(screen, display, console.key_queue(), window.frame_interval());
  console.set_wait_hook([&timer, &console] { timer.on_key_wait(console.wait_kind()); });

  // The screen as it is before the program sets its mode.
  display.present(screen, false);
  std::thread program_thread(
      [&] { exchange.report_end(run_program(program, screen, console, timer)); });

  const LoopEnd end = run_event_loop(
      exchange, window,
      options.keyboard_tap != nullptr ? *options.keyboard_tap : console.keyboard(), events);

  close_window(exchange, window);
  if (end != LoopEnd::program_ended) {
    end_now(options, end == LoopEnd::quit ? exit_status::success : exit_status::failed);
  }
  program_thread.join();
  if (const ProgramOutcome outcome = exchange.outcome(); outcome.thrown) {
    std::rethrow_exception(outcome.thrown);
  }
}

}  // namespace divesim
