// The desktop program: an SDL window showing the raster, its keyboard, and the program thread.
//
// Threads. The calling (main) thread owns everything SDL: it opens the window, runs the event
// loop, feeds the console's key queue and paints. The program runs on a thread of its own and
// touches SDL only through SDL_PushEvent, under the FrameExchange lock. A third, small thread
// waits for SIGINT and SIGTERM. Shared between them: the key queue (guarded inside KeyQueue) and
// the FrameExchange (guarded by its mutex); nothing else.
//
// Frames. Display::present, on the program thread, copies the raster and its four shown colours
// into the exchange when the screen's revision moved, and wakes the event loop with a user
// event. The loop sleeps in SDL_WaitEvent, so a page or the pause costs no CPU; it repaints for
// a new frame, an expose or a resize, never on a timer.
#include <SDL.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "console/display.hpp"
#include "console/fatal_error.hpp"
#include "console/graphics_screen.hpp"
#include "console/platform/desktop.hpp"
#include "console/platform/frame_texels.hpp"
#include "console/platform/sdl_keyboard.hpp"
#include "console/platform/window_geometry.hpp"
#include "console/text_console.hpp"

namespace divesim {
namespace {

constexpr const char* window_title = "Dive computer";

// What a FatalError without a cause of its own says on its second line.
constexpr const char* console_fault_cause =
    "the program asked the console for a text position, window or drawing outside its range";

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void print_fatal(std::string_view cause) {
  print_line(illegal_function_call_text);
  print_line(cause);
  std::fflush(stderr);
}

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

// The state the program thread, the signal thread and the event loop share, besides the key
// queue. Every SDL call made off the main thread happens here, under the lock, and only while
// the exchange is open: once the main thread has closed it to tear SDL down, nobody else calls
// SDL again.
class FrameExchange {
 public:
  // Main thread, once SDL's events work. False when a signal asked to quit before that.
  bool open(Uint32 frame_event, Uint32 end_event) {
    const std::lock_guard lock(mutex_);
    frame_event_ = frame_event;
    end_event_ = end_event;
    open_ = true;
    return !quit_requested_;
  }

  // Main thread, before SDL goes away. Wakes nobody from then on.
  void close() {
    const std::lock_guard lock(mutex_);
    open_ = false;
    closed_ = true;
  }

  // Program thread (and the main thread once, before the program starts): the newest picture.
  void publish(const GraphicsScreen& screen) {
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

  // Program thread, last thing it does.
  void report_end(ProgramOutcome outcome) {
    const std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    static_cast<void>(push_locked(end_event_));
  }

  // Signal thread.
  void request_quit() {
    const std::lock_guard lock(mutex_);
    if (!open_) {
      quit_requested_ = true;
      return;
    }
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }

  // Main thread: copies the newest frame when it is newer than `sequence`.
  bool take_frame(Frame& frame, std::uint64_t& sequence) {
    const std::lock_guard lock(mutex_);
    wake_pending_ = false;
    if (sequence == frame_sequence_) {
      return false;
    }
    frame = frame_;
    sequence = frame_sequence_;
    return true;
  }

  ProgramOutcome outcome() {
    const std::lock_guard lock(mutex_);
    return outcome_;
  }

 private:
  [[nodiscard]] bool push_locked(Uint32 type) const {
    if (!open_ || closed_) {
      return false;
    }
    SDL_Event event{};
    event.type = type;
    return SDL_PushEvent(&event) == 1;
  }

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

// The Display the program sees: hands each changed picture to the exchange.
class WindowDisplay final : public Display {
 public:
  explicit WindowDisplay(FrameExchange& exchange) : exchange_(exchange) {}

  void present(const GraphicsScreen& screen) override {
    if (presented_ && screen.revision() == revision_) {
      return;
    }
    presented_ = true;
    revision_ = screen.revision();
    exchange_.publish(screen);
  }

 private:
  FrameExchange& exchange_;
  bool presented_ = false;
  std::uint64_t revision_ = 0;
};

// Takes SIGINT and SIGTERM off every thread and waits for them on one of its own, which asks the
// event loop to quit. Only signals whose disposition is the default are taken: a SIGINT that the
// starting shell chose to ignore (a background job) stays ignored. Must be created before any
// other thread starts, so that all of them inherit the blocked signals.
class SignalWatcher {
 public:
  explicit SignalWatcher(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
    sigemptyset(&signals_);
    for (const int signal_number : {SIGINT, SIGTERM}) {
      struct sigaction current {};
      if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        sigaddset(&signals_, signal_number);
        wake_signal_ = signal_number;
      }
    }
    if (wake_signal_ == 0) {
      return;
    }
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this] { watch(); });
  }

  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;
  SignalWatcher(SignalWatcher&&) = delete;
  SignalWatcher& operator=(SignalWatcher&&) = delete;

  // The signals stay blocked: one arriving after this is left pending while the process ends.
  ~SignalWatcher() {
    if (thread_.joinable()) {
      stopping_ = true;
      pthread_kill(thread_.native_handle(), wake_signal_);
      thread_.join();
    }
  }

 private:
  void watch() {
    for (;;) {
      int signal_number = 0;
      if (sigwait(&signals_, &signal_number) != 0) {
        continue;
      }
      if (stopping_) {
        return;
      }
      on_signal_();
    }
  }

  std::function<void()> on_signal_;
  sigset_t signals_{};
  int wake_signal_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// A Wayland compositor can only be found through one of these; without them SDL's attempt
// fails anyway, after the Wayland library has complained on standard error.
bool wayland_reachable() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  return (socket != nullptr && *socket != '\0') ||
         (name != nullptr && std::string_view(name).starts_with('/')) ||
         (runtime_dir != nullptr && *runtime_dir != '\0');
}

std::string display_variable() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "DISPLAY is not set";
  }
  return std::string("DISPLAY=") + display;
}

// Starts SDL's video on a driver that shows a window to a user. Returns the empty text, or why
// there is no display. SDL would otherwise fall back to its invisible "offscreen" driver when
// there is no X server and no Wayland compositor, and the program would run unseen; a driver the
// user chose with SDL_VIDEODRIVER is taken as it is.
std::string open_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the SignalWatcher has them
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return SDL_GetError();
    }
    return {};
  }
  std::string causes;
  const auto add_cause = [&causes](std::string_view cause) {
    causes += causes.empty() ? "" : "; ";
    causes += cause;
  };
  for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
    const std::string driver = SDL_GetVideoDriver(index);
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
      continue;  // nothing a user can see
    }
    if (driver == "wayland" && !wayland_reachable()) {
      add_cause("wayland: no compositor (WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set)");
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      return {};
    }
    std::string cause = SDL_GetError();
    if (driver == "x11") {
      cause += " (" + display_variable() + ")";
    }
    add_cause(cause);
  }
  return "no display to open the window on: " + causes;
}

// The window, its software renderer and the 320 x 200 texture the raster is uploaded into.
// The software renderer writes the window's own framebuffer (SDL_HINT_FRAMEBUFFER_ACCELERATION
// 0): on a machine without a GPU it costs about a tenth of the CPU and memory of an OpenGL
// renderer, and its nearest-neighbour stretch keeps every picture pixel in its exact colour.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  Window(Window&&) = delete;
  Window& operator=(Window&&) = delete;
  ~Window() { destroy(); }

  // Returns the empty text, or SDL's reason.
  std::string open() {
    SDL_Rect usable{0, 0, default_client_width, default_client_height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
      usable = {0, 0, default_client_width, default_client_height};
    }
    const ClientRect size = default_client_size(usable.w, usable.h);
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
      return SDL_GetError();
    }
    const ClientRect smallest = default_client_size(0, 0);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
      return SDL_GetError();
    }
    Uint32 format = SDL_GetWindowPixelFormat(window_);
    if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_INDEXED(format)) {
      format = SDL_PIXELFORMAT_ARGB8888;
    }
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING,
                                 GraphicsScreen::width_px, GraphicsScreen::height_px);
    format_ = SDL_AllocFormat(format);
    if (texture_ == nullptr || format_ == nullptr) {
      return SDL_GetError();
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_StartTextInput();
    return {};
  }

  // Closes the window at once.
  void destroy() {
    if (format_ != nullptr) {
      SDL_FreeFormat(format_);
      format_ = nullptr;
    }
    if (texture_ != nullptr) {
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }

  // Copies a frame's pixels into the texture in their shown colours.
  void upload(const Frame& frame) {
    std::array<std::uint32_t, 4> shown{};
    for (std::size_t colour = 0; colour < shown.size(); ++colour) {
      const Rgb& rgb = frame.colours[colour];
      shown[colour] = SDL_MapRGB(format_, rgb.red, rgb.green, rgb.blue);
    }
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) {
      return;
    }
    frame_to_texels(
        frame.pixels, shown,
        std::span<unsigned char>(static_cast<unsigned char*>(texels),
                                 static_cast<std::size_t>(pitch) * GraphicsScreen::height_px),
        static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(texture_);
    border_ = frame.colours[0];
  }

  // The border in colour 0, the picture 4:3 and centred over it.
  void paint() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
      return;
    }
    const ClientRect picture = picture_rect(width, height);
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_SetRenderDrawColor(renderer_, border_.red, border_.green, border_.blue, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  void toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0U : Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_PixelFormat* format_ = nullptr;
  Rgb border_{};
};

// Closes the window for good, at the end of the run. From here on no other thread calls SDL.
//
// SDL_Quit is not called: the process ends right after, and the system reclaims the rest. On
// X11, SDL wakes the event loop from other threads by sending an event to the window over a
// second connection to the X server; such a wake-up may still be on its way when the window is
// destroyed over the first, and the X server then answers it with a BadWindow error. Nothing
// reads that answer unless SDL_Quit closes the second connection, and then Xlib's default error
// handler would end the process with status 1.
void close_window(FrameExchange& exchange, Window& window) {
  exchange.close();
  window.destroy();
}

// Ends the process at once with status 0. The program thread may be blocked in a key wait or
// asleep until its next tick, and it has nothing to save; std::_Exit ends it where it stands
// and runs no destructors or exit handlers that could race with it.
[[noreturn]] void quit_now(FrameExchange& exchange, Window& window) {
  close_window(exchange, window);
  std::_Exit(EXIT_SUCCESS);
}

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

ProgramOutcome run_program(const DesktopProgram& program, GraphicsScreen& screen,
                           TextConsole& console, Display& display) {
  try {
    program(screen, console, display);
  } catch (const FatalError& error) {
    return {EXIT_FAILURE, error.what(),
            error.cause().empty() ? console_fault_cause : error.cause()};
  } catch (const std::exception& error) {
    return {EXIT_FAILURE, error.what(), {}};
  }
  return {};
}

}  // namespace

int run_desktop(const DesktopProgram& program) {
  FrameExchange exchange;
  const SignalWatcher signals([&exchange] { exchange.request_quit(); });

  if (std::string cause = open_video(); !cause.empty()) {
    print_fatal(cause);
    return EXIT_FAILURE;
  }
  Window window;
  const Uint32 first_event = SDL_RegisterEvents(2);
  if (std::string cause = window.open(); !cause.empty() || first_event == static_cast<Uint32>(-1)) {
    print_fatal(cause.empty() ? SDL_GetError() : cause);
    window.destroy();
    SDL_Quit();
    return EXIT_FAILURE;
  }
  const Uint32 frame_event = first_event;
  const Uint32 end_event = first_event + 1;
  if (!exchange.open(frame_event, end_event)) {
    quit_now(exchange, window);
  }

  GraphicsScreen screen;
  TextConsole console(screen);
  screen.attach_console(console);
  WindowDisplay display(exchange);
  console.set_wait_hook([&display, &screen] { display.present(screen); });
  KeyboardTranslator keyboard(console.keyboard());

  // The screen as it is before the program sets its mode.
  exchange.publish(screen);
  std::thread program_thread(
      [&] { exchange.report_end(run_program(program, screen, console, display)); });

  Frame frame;
  std::uint64_t frame_sequence = 0;
  bool program_ended = false;
  while (!program_ended) {
    SDL_Event event{};
    if (SDL_WaitEvent(&event) == 0) {
      print_fatal(SDL_GetError());
      close_window(exchange, window);
      std::_Exit(EXIT_FAILURE);  // the program thread cannot be stopped; see quit_now
    }
    bool repaint = false;
    do {
      switch (event.type) {
        case SDL_QUIT:
          quit_now(exchange, window);
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            quit_now(exchange, window);
          }
          repaint = repaint || window_needs_repaint(event.window.event);
          break;
        case SDL_KEYDOWN:
          if (keyboard.on_key_down(event.key.keysym) == WindowCommand::toggle_full_screen) {
            window.toggle_full_screen();
          }
          break;
        case SDL_TEXTINPUT:
          keyboard.on_text_input(std::data(event.text.text));
          break;
        default:
          if (event.type == frame_event) {
            repaint = true;
          } else if (event.type == end_event) {
            program_ended = true;
          }
          break;
      }
    } while (!program_ended && SDL_PollEvent(&event) == 1);
    keyboard.on_batch_end();
    if (repaint && !program_ended) {
      if (exchange.take_frame(frame, frame_sequence)) {
        window.upload(frame);
      }
      window.paint();
    }
  }

  close_window(exchange, window);
  program_thread.join();
  const ProgramOutcome outcome = exchange.outcome();
  if (!outcome.first_line.empty()) {
    print_line(outcome.first_line);
    if (!outcome.second_line.empty()) {
      print_line(outcome.second_line);
    }
  }
  return outcome.status;
}

}  // namespace divesim
