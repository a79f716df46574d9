// Xvfb, the program under test as a child process, and an XTest client that reads the window.
#include "x11_session.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "console/font.hpp"

namespace divesim::e2e {
namespace {

// Runs a graphical program on a private X server and reads back what it shows. XvfbServer starts
// Xvfb through ChildProcess and learns its display name, which goes to the program through its
// environment and to XClient. XClient sends keys and window messages, and copies a window's pixels
// into a Capture; that is sampled into a Picture of colour numbers, which can be read as text.
// ProgramWindow joins these steps and polls them through eventually(), since the X server and the
// program work at their own pace. The server must outlive the clients connected to it.
std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// The X errors of the test's own client (a window that went away while it was read) must not end
// the test process, as Xlib's default handler would.
int ignore_x_error(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

// The error handler belongs to the whole process, not to one connection, so it is set before the
// first request can fail. A failed opening comes back as null, which XClient's constructor turns
// into an exception.
Display* open_display(const std::string& name) {
  XSetErrorHandler(ignore_x_error);
  return XOpenDisplay(name.c_str());
}

// Builds the null-terminated array that exec expects. The pointers lead into the strings
// themselves, so `texts` must outlive the result and stay unchanged while it is in use.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Only an exact match counts: {85, 255, 255} gives 1, while {85, 255, 254} gives -1. A blended or
// scaled edge colour therefore never passes for a neighbouring one.
int colour_number_of(const Rgb& rgb) {
  for (int colour = 0; colour < 4; ++colour) {
    if (shown_colours[static_cast<std::size_t>(colour)] == rgb) {
      return colour;
    }
  }
  return -1;
}

// Counts the zero bits below the mask's lowest set bit: 0xff0000 gives 16. An empty mask gives 0;
// without the first test the loop would never end on it.
int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1U) == 0) {
    mask >>= 1U;
    ++shift;
  }
  return shift;
}

// Pure red in the screen's true-colour visual: none of the colours the program shows.
unsigned long covering_pixel(Display* display, int screen) {
  const Visual* visual = DefaultVisual(display, screen);
  // The mask has each red bit set and no other, so the pixel reads back as {255, 0, 0}, for which
  // colour_number_of gives -1.
  return visual->red_mask;
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) {
  // Copies, because exec takes pointers to non-const characters. They and the pointer arrays are
  // made before the fork, since allocating memory in the child is not async-signal-safe.
  std::vector<std::string> arguments = options.arguments;
  std::vector<std::string> environment = options.environment;
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);
  std::array<int, 2> error_pipe{};
  if (pipe2(error_pipe.data(), O_CLOEXEC) != 0) {
    throw failure("pipe");
  }
  // Both processes go on from here: the child, which sees 0, leaves through exec or _exit and
  // never returns from this constructor; the parent keeps the child's pid and the reading end of
  // the pipe.
  pid_ = fork();
  if (pid_ < 0) {
    throw failure("fork");
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(error_pipe[1], STDERR_FILENO);
    // The descriptor must be open after exec. dup2 clears close-on-exec on its copy, but does
    // nothing when source and target are both 3, so in that case the flag is cleared by hand.
    if (options.pass_fd == 3) {
      fcntl(3, F_SETFD, 0);
    } else if (options.pass_fd >= 0) {
      dup2(options.pass_fd, 3);
    }
    // A blocked signal mask and ignored signals are inherited through exec. Resetting them lets
    // the SIGTERM of the destructor and the signals of a test reach the program whatever the test
    // process had set up.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, options.ignore_sigint ? SIG_IGN : SIG_DFL);
    execvpe(argv[0], argv.data(), envp.data());
    const std::string_view message = "exec failed: cannot run the program\n";
    if (write(STDERR_FILENO, message.data(), message.size()) < 0) {
      _exit(126);
    }
    // _exit rather than exit: the child must not run the test process's exit handlers or flush its
    // copied output buffers. The parent sees the failure as an ordinary exit status, with the
    // message in error_output().
    _exit(127);
  }
  // With the parent's copy of the writing end closed, the pipe reports end of file once the
  // child's side has gone. The reading end is made non-blocking so that collecting output never
  // waits for a child that is still running.
  close(error_pipe[1]);
  error_pipe_ = error_pipe[0];
  fcntl(error_pipe_, F_SETFL, O_NONBLOCK);  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX
}

// SIGTERM first, so that Xvfb removes its lock file and socket.
ChildProcess::~ChildProcess() {
  // exit_status() comes first because a child that has been reaped no longer owns its pid, and the
  // signal could reach another process. After SIGKILL the waitpid blocks until the child is
  // reaped, so no zombie stays behind.
  if (!exit_status()) {
    kill(pid_, SIGTERM);
    if (!wait_for_exit(5s)) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  close(error_pipe_);
}

void ChildProcess::send_signal(int signal_number) const {
  kill(pid_, signal_number);
}

// waitpid hands over the status of a child just once, so it is kept in status_ for later calls. A
// result of 0 (still running) or -1 differs from pid_ and leaves status_ empty.
std::optional<int> ChildProcess::exit_status() {
  if (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
    }
  }
  return status_;
}

// Asks once more after the wait, so the result is the status itself, or nothing if the limit
// passed first.
std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit) {
  eventually([this] { return exit_status().has_value(); }, limit);
  return exit_status();
}

// Takes in what has arrived since the last call and returns the whole text so far. The reference
// is to the member, so a later call can lengthen the text the caller holds.
const std::string& ChildProcess::error_output() {
  read_error_output();
  return error_output_;
}

void ChildProcess::read_error_output() {
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t count = read(error_pipe_, buffer.data(), buffer.size());
    // Zero is end of file; a negative count is mostly the empty non-blocking pipe. Either way
    // there is nothing more to take now.
    if (count <= 0) {
      return;
    }
    error_output_.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

// The prefixes end in '=', so "DISPLAY=:0" goes while a variable whose name merely begins with
// DISPLAY stays. `extra` is added after the filter, which is how a caller gives the program a
// DISPLAY of its own.
std::vector<std::string> environment_without_display(const std::vector<std::string>& extra) {
  static constexpr std::array<std::string_view, 6> removed = {
      "DISPLAY=",         "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=",
      "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=", "XAUTHORITY="};
  std::vector<std::string> environment;
  // environ is a null-terminated array of pointers, as POSIX hands it over.
  for (char** entry = environ; *entry != nullptr; ++entry) {  // NOLINT(*-pointer-arithmetic)
    const std::string_view variable(*entry);
    bool keep = !variable.starts_with("LSAN_OPTIONS=");
    for (const std::string_view prefix : removed) {
      keep = keep && !variable.starts_with(prefix);
    }
    if (keep) {
      environment.emplace_back(variable);
    }
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  // Under AddressSanitizer, what the libraries below SDL keep until the process ends is no leak
  // of the program's.
  std::string leak_options =
      std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + DIVESIM_LSAN_SUPPRESSIONS;
  // The inherited LSAN_OPTIONS was filtered out above and is joined on here after a colon, so the
  // copied environment contributes one entry for it and the caller's settings are kept.
  if (const char* options = std::getenv("LSAN_OPTIONS"); options != nullptr) {
    leak_options += std::string(":") + options;
  }
  environment.push_back(leak_options);
  return environment;
}

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& more_arguments) {
  std::array<int, 2> number_pipe{};
  if (pipe2(number_pipe.data(), O_CLOEXEC) != 0) {
    throw failure("pipe");
  }
  // -noreset: the server would otherwise start afresh whenever its last client leaves, and
  // refuse connections meanwhile; SDL opens and closes a connection of its own to see whether
  // there is a display before it opens the one it keeps, so a client of the test's that
  // connected just then would be refused.
  std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                                        screen, "-nolisten",  "tcp", "-noreset"};
  arguments.insert(arguments.end(), more_arguments.begin(), more_arguments.end());
  // pass_fd puts the pipe's writing end at descriptor 3, the number given after -displayfd. The
  // process is built in place because ChildProcess can be neither copied nor moved; if this
  // constructor throws later, the member's destructor still ends Xvfb.
  process_.emplace(
      ChildProcess::Options{arguments, environment_without_display({}), false, number_pipe[1]});
  // While the test held this end open, a server that died early would never show as end of file,
  // and the loop below would run to its deadline.
  close(number_pipe[1]);
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The number may come in pieces, so reading goes on until the newline: "12\n" becomes ":12". The
  // poll lasts 100 ms at most, so the deadline is looked at regularly even if nothing arrives.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{number_pipe[0], POLLIN, 0};
    if (poll(&ready, 1, 100) == 1) {
      std::array<char, 16> buffer{};
      const ssize_t count = read(number_pipe[0], buffer.data(), buffer.size());
      if (count <= 0) {
        break;
      }
      number.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
  close(number_pipe[0]);
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not start: " + process_->error_output());
  }
  display_name_ = ":" + number.substr(0, number.find('\n'));
}

// Compares each 8 by 8 cell with the glyphs of codes 32 to 126 and takes the first that matches in
// every pixel. Cells count from 1, so column 3 starts at pixel 16. One pixel of another colour,
// even 1 or 2, makes the cell unreadable.
std::string Picture::text(int row, int column, int length) const {
  std::string text;
  for (int cell = column; cell < column + length; ++cell) {
    const int top = 8 * (row - 1);
    const int left = 8 * (cell - 1);
    char found = '\x7f';
    for (int code = 32; code <= 126 && found == '\x7f'; ++code) {
      const Glyph& shape = glyph(static_cast<char>(code));
      bool same = true;
      for (int r = 0; r < 8 && same; ++r) {
        for (int c = 0; c < 8 && same; ++c) {
          // The highest bit of a glyph row is its leftmost pixel.
          const bool inked = ((shape[static_cast<std::size_t>(r)] >> (7 - c)) & 1U) != 0;
          same = at(left + c, top + r) == (inked ? 3 : 0);
        }
      }
      if (same) {
        found = static_cast<char>(code);
      }
    }
    text += found;
  }
  return text;
}

std::vector<std::string> Picture::region(int left, int top, int width, int height) const {
  std::vector<std::string> rows;
  for (int row = top; row < top + height; ++row) {
    std::string line;
    for (int column = left; column < left + width; ++column) {
      const int colour = at(column, row);
      line += colour < 0 ? '?' : static_cast<char>('0' + colour);
    }
    rows.push_back(line);
  }
  return rows;
}

PictureArea Capture::picture_area() const {
  PictureArea area;
  // Compares width / height with 4 / 3 without division. A 1280x1024 window (3840 <= 4096) is
  // limited by its width: the picture is 1280x960 at y = 32. A 1920x1080 one is limited by its
  // height: 1440x1080 at x = 240.
  if (width * 3 <= height * 4) {
    area.width = width;
    area.height = width * 3 / 4;
  } else {
    area.height = height;
    area.width = height * 4 / 3;
  }
  area.x = (width - area.width) / 2;
  area.y = (height - area.height) / 2;
  return area;
}

Picture Capture::sample() const {
  return sample_in(picture_area());
}

int Capture::colour_at(int x, int y) const {
  return colour_number_of(at(x, y));
}

Picture Capture::sample_in(const PictureArea& area) const {
  Picture picture;
  for (int row = 0; row < GraphicsScreen::height_px; ++row) {
    for (int column = 0; column < GraphicsScreen::width_px; ++column) {
      // The centre of the picture pixel, in window pixels.
      const double x = area.x + (column + 0.5) * area.width / GraphicsScreen::width_px;
      const double y = area.y + (row + 0.5) * area.height / GraphicsScreen::height_px;
      picture.colours[static_cast<std::size_t>(row) * GraphicsScreen::width_px +
                      static_cast<std::size_t>(column)] =
          colour_number_of(at(static_cast<int>(x), static_cast<int>(y)));
    }
  }
  return picture;
}

void Capture::save_ppm(const std::string& path) const {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << width << ' ' << height << "\n255\n";
  for (const Rgb& pixel : pixels) {
    file.put(static_cast<char>(pixel.red));
    file.put(static_cast<char>(pixel.green));
    file.put(static_cast<char>(pixel.blue));
  }
}

XClient::XClient(const std::string& display_name) : display_(open_display(display_name)) {
  if (display_ == nullptr) {
    throw std::runtime_error("cannot open X display " + display_name);
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) == 0) {
    throw std::runtime_error("the X server has no XTest extension");
  }
}

XClient::~XClient() {
  XCloseDisplay(display_);
}

// Looks only at direct children of the root window. Titles must match exactly, and the first
// viewable match is kept; after it, the `!found` test spares the remaining children their
// requests.
std::optional<XClient::WindowId> XClient::find_window(const std::string& title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
    return std::nullopt;
  }
  std::optional<WindowId> found;
  for (const Window child : std::span(children, count)) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (!found && XFetchName(display_, child, &name) != 0 && name != nullptr) {
      if (title == name && XGetWindowAttributes(display_, child, &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = child;
      }
      XFree(name);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

std::optional<Capture> XClient::capture(WindowId window, ColourReading reading) {
  XWindowAttributes attributes{};
  // XGetImage fails on a window that is not viewable. The window can still vanish between the two
  // requests, in which case the error is ignored and the null image is handled below.
  if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return std::nullopt;
  }
  Capture capture;
  capture.width = attributes.width;
  capture.height = attributes.height;
  capture.pixels.reserve(static_cast<std::size_t>(capture.width) *
                         static_cast<std::size_t>(capture.height));
  // Channels of any width (10 bits on a 30-bit screen) read as 8-bit values.
  const auto channel = [](unsigned long value, unsigned long mask) {
    const int shift = shift_of(mask);
    const unsigned long largest = mask >> static_cast<unsigned>(shift);
    return static_cast<std::uint8_t>(
        largest == 0
            ? 0
            : (((value & mask) >> static_cast<unsigned>(shift)) * 255 + largest / 2) / largest);
  };
  // A screen shows few colours: each pixel value is looked up in the colour map once.
  std::map<unsigned long, Rgb> looked_up;
  const auto rgb_of = [&](unsigned long value) {
    if (reading == ColourReading::channel_masks) {
      return Rgb{channel(value, image->red_mask), channel(value, image->green_mask),
                 channel(value, image->blue_mask)};
    }
    auto found = looked_up.find(value);
    if (found == looked_up.end()) {
      XColor colour{};
      colour.pixel = value;
      // A round trip to the server, too slow to make for every pixel. The reply has 16 bits per
      // channel, of which the upper 8 are kept.
      XQueryColor(display_, attributes.colormap, &colour);
      found = looked_up
                  .emplace(value, Rgb{static_cast<std::uint8_t>(colour.red >> 8U),
                                      static_cast<std::uint8_t>(colour.green >> 8U),
                                      static_cast<std::uint8_t>(colour.blue >> 8U)})
                  .first;
    }
    return found->second;
  };
  // Row by row from the top, the order in which Capture::at computes its index.
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      capture.pixels.push_back(rgb_of(XGetPixel(image, x, y)));
    }
  }
  XDestroyImage(image);
  return capture;
}

// Sends a key, not a character: no modifier is held, so on a usual layout "A" gives the same
// events as "a". Shifted keys need tap_chord.
void XClient::tap(const std::string& key_name) {
  const KeySym symbol = XStringToKeysym(key_name.c_str());
  const KeyCode code = XKeysymToKeycode(display_, symbol);
  if (symbol == NoSymbol || code == 0) {
    throw std::runtime_error("no key " + key_name + " on the X server's keyboard");
  }
  // SDL takes two events of one key less than a millisecond apart for an automatic repeat.
  for (const Bool pressed : {True, False}) {
    XTestFakeKeyEvent(display_, code, pressed, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(3ms);
  }
}

void XClient::tap_chord(const std::vector<std::string>& key_names) {
  // Every name is resolved before the first press, so an unknown one throws without leaving
  // earlier keys held down on the server.
  std::vector<KeyCode> codes;
  for (const std::string& name : key_names) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
    if (code == 0) {
      throw std::runtime_error("no key " + name + " on the X server's keyboard");
    }
    codes.push_back(code);
  }
  const auto send = [this](KeyCode code, Bool pressed) {
    XTestFakeKeyEvent(display_, code, pressed, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(3ms);
  };
  for (const KeyCode code : codes) {
    send(code, True);
  }
  std::for_each(codes.rbegin(), codes.rend(), [&](KeyCode code) { send(code, False); });
}

// Messages to the root window reach clients that selected its substructure events. XSync returns
// once the server has handled the selection, so a request made after this call is not missed.
void XClient::watch_state_requests() {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

std::vector<XClient::StateRequest> XClient::state_requests() {
  const Atom state_message = XInternAtom(display_, "_NET_WM_STATE", False);
  std::vector<StateRequest> requests;
  // Empties the queue, dropping events of other kinds, so a request is reported by one call only.
  while (XPending(display_) > 0) {
    XEvent event{};
    XNextEvent(display_, &event);
    if (event.type != ClientMessage || event.xclient.message_type != state_message) {
      continue;
    }
    // One message can name two states at once, in slots 1 and 2, with slot 0 holding the action
    // for both. An unused slot is None, so a message for a single state gives one request.
    for (const int slot : {1, 2}) {
      const auto property = static_cast<Atom>(event.xclient.data.l[slot]);
      if (property == None) {
        continue;
      }
      char* name = XGetAtomName(display_, property);
      requests.push_back({event.xclient.window, event.xclient.data.l[0], name});
      XFree(name);
    }
  }
  return requests;
}

// Flushing only sends the request; the program has not yet redrawn when this returns. Callers have
// to poll for the new picture.
void XClient::resize(WindowId window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

void XClient::move_resize(WindowId window, int x, int y, int width, int height) {
  XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XFlush(display_);
}

void XClient::send_delete_window(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the program, without that client having to select it.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

XClient::WindowId XClient::cover_screen() {
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  // Keeps a window manager from placing or framing the cover. The background is painted by the
  // server itself when the window is mapped, so the test needs no drawing code or Expose handling.
  attributes.override_redirect = True;
  attributes.background_pixel = covering_pixel(display_, screen);
  attributes.backing_store = NotUseful;
  attributes.save_under = False;
  const Window cover = XCreateWindow(
      display_, RootWindow(display_, screen), 0, 0,
      static_cast<unsigned>(DisplayWidth(display_, screen)),
      static_cast<unsigned>(DisplayHeight(display_, screen)), 0, CopyFromParent, InputOutput,
      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBackingStore | CWSaveUnder, &attributes);
  XMapRaised(display_, cover);
  XSync(display_, False);
  return cover;
}

void XClient::uncover(WindowId cover) {
  XUnmapWindow(display_, cover);
  XDestroyWindow(display_, cover);
  XSync(display_, False);
}

// Tries the titles in order until one is found and then keeps that window, so a later change of
// title does not lose it. If the window goes away, the result is nothing until forget() allows a
// new search.
std::optional<Picture> ProgramWindow::picture() {
  for (const std::string& title : titles_) {
    if (!window_) {
      window_ = client_->find_window(title);
    }
  }
  if (!window_) {
    return std::nullopt;
  }
  const auto shown = client_->capture(*window_);
  return shown ? std::optional<Picture>(shown->sample()) : std::nullopt;
}

bool ProgramWindow::wait_for(ChildProcess& program,
                             const std::function<bool(const Picture&)>& shows) {
  // The program's end also stops the polling, so a crash fails at once instead of after the full
  // limit. The second check then turns that case into false, even if the picture had matched just
  // before.
  return eventually([&] {
           const auto shown = picture();
           return (shown && shows(*shown)) || program.exit_status().has_value();
         }) &&
         !program.exit_status().has_value();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once even with a limit of
    // zero, and once more after the last sleep. The wait can overrun the limit by a sleep of 20 ms
    // and the time the condition takes.
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace divesim::e2e
