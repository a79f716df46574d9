// The window on every kind of X setup: with and without a window manager, full screen and back,
// 30-, 16- and 8-bit screens and a renderer the user chose, a screen smaller than the window,
// window keys that are not program keys, the title in the pause, Num Lock switched by another
// program, a frozen or lost X server, closed standard descriptors, and what the program says when
// there is no display. GoogleTest first: Xlib defines macros (None, Bool) that clash with its
// names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/expected_pages.hpp"
#include "x11_session.hpp"

namespace divesim::e2e {
namespace {

constexpr const char* title = "Dive computer";
constexpr const char* paused_title = "Dive computer (paused)";

// Where a window's client area is on the screen, in root window coordinates.
struct Place {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

std::string describe(const Place& place) {
  return std::to_string(place.width) + " x " + std::to_string(place.height) + " at (" +
         std::to_string(place.x) + ", " + std::to_string(place.y) + ")";
}

// The test's own look at the X server beyond what XClient offers: windows below a window
// manager's frames, their place and state, whether a window manager runs, and keys held down.
class XProbe {
 public:
  explicit XProbe(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) {
      throw std::runtime_error("cannot open X display " + display_name);
    }
  }
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;
  XProbe(XProbe&&) = delete;
  XProbe& operator=(XProbe&&) = delete;
  ~XProbe() { XCloseDisplay(display_); }

  // The viewable window with exactly this title, anywhere in the tree (a window manager puts
  // the program's window inside a frame of its own).
  std::optional<Window> find_window(const std::string& name) {
    return find_below(DefaultRootWindow(display_), name);
  }

  std::optional<Place> place(Window window) {
    XWindowAttributes attributes{};
    Window child = 0;
    Place found;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &found.x,
                              &found.y, &child) == 0) {
      return std::nullopt;
    }
    found.width = attributes.width;
    found.height = attributes.height;
    return found;
  }

  [[nodiscard]] Place screen() const {
    return {0, 0, DisplayWidth(display_, DefaultScreen(display_)),
            DisplayHeight(display_, DefaultScreen(display_))};
  }

  // The window's _NET_WM_STATE says full screen.
  bool full_screen_state(Window window) {
    const Atom full_screen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    bool found = false;
    for (const unsigned long item : property(window, "_NET_WM_STATE", XA_ATOM)) {
      found = found || item == full_screen;
    }
    return found;
  }

  // The keyboard's focus is on the window (or inside it).
  bool has_focus(Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    while (focus != None && focus != PointerRoot && focus != DefaultRootWindow(display_)) {
      if (focus == window) {
        return true;
      }
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, focus, &root, &parent, &children, &count) == 0) {
        return false;
      }
      if (children != nullptr) {
        XFree(children);
      }
      focus = parent;
    }
    return false;
  }

  // The window manager's frame around the window (_NET_FRAME_EXTENTS): left, right, top,
  // bottom; none without a window manager.
  std::vector<unsigned long> frame_extents(Window window) {
    return property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  }

  bool window_manager_running() {
    const auto named = property(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !named.empty() &&
           property(named.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == named;
  }

  // The window manager takes in new windows. Openbox names itself on the root window before it
  // is ready for windows, and the request to show a window mapped meanwhile is lost: the window
  // is never shown, and the program, whose SDL waits for its window to be mapped, waits for
  // good. So a window of the probe's own is mapped, and mapped again every 200 ms, until the
  // window manager has shown it. Returns how many times it was mapped; 0 if it never was shown.
  int window_manager_shows_windows() {
    const Window root = DefaultRootWindow(display_);
    const Window own = XCreateSimpleWindow(display_, root, 0, 0, 16, 16, 0, 0, 0);
    int requests = 0;
    const bool shown = eventually([&] {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, own, &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        return true;
      }
      XUnmapWindow(display_, own);
      XMapWindow(display_, own);
      XSync(display_, False);
      ++requests;
      std::this_thread::sleep_for(200ms);
      return false;
    });
    XDestroyWindow(display_, own);
    XSync(display_, False);
    return shown ? requests : 0;
  }

  // Presses or releases a key through XTest.
  void key(const std::string& name, bool press) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
    if (code == 0) {
      throw std::runtime_error("no key " + name + " on the X server's keyboard");
    }
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
  }

 private:
  std::optional<Window> find_below(Window parent, const std::string& name) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) {
      return std::nullopt;
    }
    std::optional<Window> found;
    for (const Window child : std::span(children, count)) {
      char* child_name = nullptr;
      if (XFetchName(display_, child, &child_name) != 0 && child_name != nullptr) {
        XWindowAttributes attributes{};
        if (name == child_name && XGetWindowAttributes(display_, child, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          found = child;
        }
        XFree(child_name);
      }
      if (!found) {
        found = find_below(child, name);
      }
      if (found) {
        break;
      }
    }
    if (children != nullptr) {
      XFree(children);
    }
    return found;
  }

  std::vector<unsigned long> property(Window window, const char* name, Atom type) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 64, False, type,
                           &actual_type, &actual_format, &count, &remaining, &data) == Success &&
        data != nullptr && actual_format == 32) {
      for (const long item :
           std::span(reinterpret_cast<const long*>(data), static_cast<std::size_t>(count))) {
        items.push_back(static_cast<unsigned long>(item));
      }
    }
    if (data != nullptr) {
      XFree(data);
    }
    return items;
  }

  Display* display_;
};

// How the X server and the program are set up for one test: Stage().screen("320x200x24")...
struct Stage {
  std::string screen_size = "1280x1024x24";
  bool window_manager = false;
  std::vector<std::string> program_arguments;
  std::vector<std::string> environment;
  // The command that starts the program, when it is not the program itself.
  std::vector<std::string> command;

  [[nodiscard]] Stage screen(std::string size) const {
    Stage changed = *this;
    changed.screen_size = std::move(size);
    return changed;
  }
  [[nodiscard]] Stage under_openbox(bool openbox = true) const {
    Stage changed = *this;
    changed.window_manager = openbox;
    return changed;
  }
  [[nodiscard]] Stage arguments(std::vector<std::string> given) const {
    Stage changed = *this;
    changed.program_arguments = std::move(given);
    return changed;
  }
  [[nodiscard]] Stage variables(std::vector<std::string> given) const {
    Stage changed = *this;
    changed.environment = std::move(given);
    return changed;
  }
  [[nodiscard]] Stage started_by(std::vector<std::string> given) const {
    Stage changed = *this;
    changed.command = std::move(given);
    return changed;
  }
};

// An X server of its own, perhaps openbox on it, then the program.
class WindowSession {
 public:
  explicit WindowSession(const Stage& stage)
      : xvfb_(stage.screen_size), probe_(std::in_place, xvfb_.display_name()) {
    if (stage.window_manager) {
      window_manager_.emplace(
          ChildProcess::Options{{"sh", "-c", "exec openbox --sm-disable >/dev/null 2>&1"},
                                environment_without_display({"DISPLAY=" + xvfb_.display_name()})});
      if (!eventually([this] { return probe_->window_manager_running(); }, patience)) {
        throw std::runtime_error("openbox did not start: " + window_manager_->error_output());
      }
      if (probe_->window_manager_shows_windows() == 0) {
        throw std::runtime_error("openbox started but did not show a window");
      }
    }
    std::vector<std::string> command =
        stage.command.empty() ? std::vector<std::string>{DIVESIM_PROGRAM} : stage.command;
    command.insert(command.end(), stage.program_arguments.begin(), stage.program_arguments.end());
    std::vector<std::string> environment = stage.environment;
    environment.push_back("DISPLAY=" + xvfb_.display_name());
    program_.emplace(ChildProcess::Options{command, environment_without_display(environment)});
    client_.emplace(xvfb_.display_name());
  }

  ChildProcess& program() { return *program_; }
  XClient& client() { return *client_; }
  XProbe& probe() { return *probe_; }
  XvfbServer& xvfb() { return xvfb_; }

  // Closes the test's own connections to the X server, before the server goes away: Xlib would
  // end the test process when a connection breaks.
  void disconnect() {
    client_.reset();
    probe_.reset();
  }

  // The program's window, once it is shown under either title. Under a window manager, once it
  // also has the keyboard's focus, which the window manager gives it a moment after it maps it:
  // keys struck before then would go nowhere. Each of the two waits is bounded by the patience;
  // a failure says which of them never ended.
  ::testing::AssertionResult await_window() {
    if (!window_) {
      const bool shown = eventually([this] {
        window_ = probe_->find_window(title);
        if (!window_) {
          window_ = probe_->find_window(paused_title);
        }
        return window_.has_value() || program_->exit_status().has_value();
      });
      if (!shown || !window_) {
        return failure("the program never showed its window", std::nullopt);
      }
    }
    if (window_manager_ && !focused_) {
      focused_ = eventually(
          [this] { return probe_->has_focus(*window_) || program_->exit_status().has_value(); });
      if (!focused_ || !probe_->has_focus(*window_)) {
        focused_ = false;
        return failure("the window never had the keyboard's focus", std::nullopt);
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The window, waited for as await_window does; nothing if it never came.
  std::optional<Window> window() { return await_window() ? window_ : std::nullopt; }

  std::optional<Place> place() {
    const auto shown = window();
    return shown ? probe_->place(*shown) : std::nullopt;
  }

  // Each pixel's RGB as the X server gives it for the pixel value through the window's colour
  // map, so that any depth and visual reads right.
  std::optional<Capture> capture() {
    const auto shown = window();
    return shown ? client_->capture(*shown, XClient::ColourReading::colour_map) : std::nullopt;
  }

  // Waits until the window's picture satisfies `shows`; a failure says what the window showed.
  ::testing::AssertionResult wait_for(const std::string& what,
                                      const std::function<bool(const Picture&)>& shows) {
    // The window first, with a limit of its own: a window that came late must not leave its
    // picture no time to show.
    if (auto shown = await_window(); !shown) {
      return shown;
    }
    std::optional<Capture> last;
    const bool found = eventually([&] {
      last = capture();
      return (last && shows(last->sample())) || program_->exit_status().has_value();
    });
    if (found && !program_->exit_status()) {
      return ::testing::AssertionSuccess();
    }
    return failure("the window never showed " + what, last);
  }

  // Waits until the window's client area is `wanted` and its picture satisfies `shows`.
  ::testing::AssertionResult wait_for_place(const Place& wanted, const std::string& what,
                                            const std::function<bool(const Picture&)>& shows) {
    return wait_for_place_showing(wanted, what,
                                  [&shows](const Capture& shown) { return shows(shown.sample()); });
  }
  ::testing::AssertionResult wait_for_place_showing(
      const Place& wanted, const std::string& what,
      const std::function<bool(const Capture&)>& shows) {
    if (auto shown = await_window(); !shown) {
      return shown;
    }
    std::optional<Place> seen;
    std::optional<Capture> last;
    const bool found = eventually([&] {
      seen = place();
      last = capture();
      return (seen == wanted && last && last->width == wanted.width &&
              last->height == wanted.height && shows(*last)) ||
             program_->exit_status().has_value();
    });
    if (found && !program_->exit_status()) {
      return ::testing::AssertionSuccess();
    }
    return failure("the window never stood at " + describe(wanted) + " showing " + what +
                       "; it stood at " + (seen ? describe(*seen) : "no place"),
                   last);
  }

  ::testing::AssertionResult wait_for_title(const std::string& wanted) {
    if (eventually([&] {
          return probe_->find_window(wanted).has_value() || program_->exit_status().has_value();
        }) &&
        !program_->exit_status()) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no window titled \"" << wanted << "\"";
  }

 private:
  ::testing::AssertionResult failure(const std::string& what, const std::optional<Capture>& last) {
    std::ostringstream report;
    report << what;
    if (last) {
      const Picture picture = last->sample();
      report << "; its last picture (" << last->width << " x " << last->height << ") reads:\n";
      for (int row = 1; row <= 25; ++row) {
        report << (row < 10 ? " " : "") << row << " |" << picture.row_text(row) << "|\n";
      }
    }
    if (program_->exit_status()) {
      report << "\nthe program had ended; it wrote:\n" << program_->error_output();
    }
    return ::testing::AssertionFailure() << report.str();
  }

  XvfbServer xvfb_;
  std::optional<XProbe> probe_;
  std::optional<ChildProcess> window_manager_;
  std::optional<ChildProcess> program_;
  std::optional<XClient> client_;
  std::optional<Window> window_;
  bool focused_ = false;
};

// The pictures the tests wait for.
bool shows_intro_page(const Picture& picture) {
  for (int row = 1; row <= 23; ++row) {
    const std::string& text =
        divesim::testing::expected_intro_page_rows[static_cast<std::size_t>(row - 1)];
    if (picture.row_text(row) != text + std::string(40 - text.size(), ' ')) {
      return false;
    }
  }
  return true;
}

bool shows_key_help_page(const Picture& picture) {
  return picture.text(2, 5, 31) == "use cursor keys to control dive" &&
         picture.text(23, 9, 24) == "hit spacebar to continue";
}

// The whole dive display: the captions of row 1 out to the 120-minute bucket, the depth grid's
// right end, and the three status rows.
bool shows_whole_dive_display(const Picture& picture) {
  return picture.row_text(1) == "tissue 5    10   20    40   80   120 min" &&
         picture.text(22, 10, 11) == "depth in ft" &&
         picture.text(23, 10, 27) == "minutes since start of dive" &&
         picture.text(24, 10, 26) == "minutes remaining at depth" && picture.at(319, 159) == 2;
}

std::function<bool(const Picture&)> shows_depth(const std::string& depth) {
  return [depth](const Picture& picture) {
    return shows_whole_dive_display(picture) &&
           picture.text(22, 1, static_cast<int>(depth.size())) == depth;
  };
}

// Every pixel is one of the four colours, and everything outside the 4:3 picture is the blue
// border: the picture is letterboxed, whole.
::testing::AssertionResult letterboxed_exactly(const Capture& capture) {
  const PictureArea area = capture.picture_area();
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const Rgb& pixel = capture.at(x, y);
      const bool inside =
          x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      bool known = pixel == shown_colours[0];
      for (const Rgb& colour : shown_colours) {
        known = known || (inside && pixel == colour);
      }
      if (!known) {
        return ::testing::AssertionFailure()
               << "window pixel (" << x << ", " << y << ") is (" << int{pixel.red} << ", "
               << int{pixel.green} << ", " << int{pixel.blue} << ")"
               << (inside ? "" : ", outside the picture");
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The window as it shows now is letterboxed exactly.
::testing::AssertionResult shows_letterboxed(WindowSession& session) {
  const auto shown = session.capture();
  if (!shown) {
    return ::testing::AssertionFailure() << "the window shows nothing";
  }
  return letterboxed_exactly(*shown);
}

// The introduction page, letterboxed, whole. A window narrower than the picture (a 320 x 200
// screen shows it 266 x 200) leaves out picture columns but keeps every row: there, the last text
// row, "hit the spacebar to continue" on row 23, must have its ink on the screen.
bool shows_whole_intro_page(const Capture& shown) {
  if (!letterboxed_exactly(shown)) {
    return false;
  }
  const PictureArea area = shown.picture_area();
  if (area.width >= GraphicsScreen::width_px) {
    return shows_intro_page(shown.sample());
  }
  int ink = 0;
  for (int y = area.y + 176; y < area.y + 184; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      ink += shown.at(x, y) == shown_colours[3] ? 1 : 0;
    }
  }
  constexpr int ink_of_row_23 = 50;  // its 24 characters have some 170 ink pixels at full width
  return ink > ink_of_row_23;
}

::testing::AssertionResult ended_with_status(ChildProcess& program, int status,
                                             std::chrono::milliseconds limit = patience) {
  const auto ended = program.wait_for_exit(limit);
  if (!ended) {
    return ::testing::AssertionFailure() << "the program did not end";
  }
  if (!WIFEXITED(*ended) || WEXITSTATUS(*ended) != status) {
    return ::testing::AssertionFailure()
           << "the program ended with wait status " << *ended << " and wrote:\n"
           << program.error_output();
  }
  return ::testing::AssertionSuccess();
}

// The two pages ended by Shift, which queues nothing: the dive starts at the surface.
::testing::AssertionResult reach_dive(WindowSession& session) {
  if (auto shown = session.wait_for("the introduction page", shows_intro_page); !shown) {
    return shown;
  }
  session.client().tap("Shift_L");
  if (auto shown = session.wait_for("the key-help page", shows_key_help_page); !shown) {
    return shown;
  }
  session.client().tap("Shift_L");
  return session.wait_for("the dive display", shows_depth(" 0 "));
}

// The right arrow ends the dive, and the program ends with status 0.
::testing::AssertionResult ends_at_the_right_arrow(WindowSession& session) {
  session.client().tap("Right");
  return ended_with_status(session.program(), 0);
}

const Place windowed{160, 152, 960, 720};  // the default window, centred on 1280 x 1024
const Place whole_screen{0, 0, 1280, 1024};

class FullScreenTest : public ::testing::TestWithParam<bool> {};

// F11 shows the whole dive display letterboxed on the whole screen, and F11 again puts the
// window back where it was; with a window manager, and without one, where the program moves
// its window itself.
TEST_P(FullScreenTest, ShowsTheWholePictureLetterboxedAndF11PutsTheWindowBack) {
  WindowSession session(Stage().under_openbox(GetParam()));
  ASSERT_TRUE(reach_dive(session));
  const auto opened = session.place();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->width, windowed.width);
  EXPECT_EQ(opened->height, windowed.height);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    session.client().tap("F11");
    ASSERT_TRUE(
        session.wait_for_place(whole_screen, "the whole dive display", shows_whole_dive_display));
    EXPECT_TRUE(shows_letterboxed(session));
    session.client().tap("F11");
    ASSERT_TRUE(
        session.wait_for_place(*opened, "the whole dive display", shows_whole_dive_display));
  }
  EXPECT_FALSE(session.probe().full_screen_state(*session.window()));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, FullScreenTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                           return param_info.param ? std::string("Openbox")
                                                   : std::string("NoWindowManager");
                         });

// Full screen that the window manager set on its own is left with one F11.
TEST(WindowManager, FullScreenSetByTheWindowManagerIsLeftWithOneF11) {
  WindowSession session(Stage().under_openbox());
  ASSERT_TRUE(reach_dive(session));
  const auto opened = session.place();
  ASSERT_TRUE(opened);
  std::ostringstream id;
  id << "0x" << std::hex << *session.window();
  ChildProcess wmctrl(ChildProcess::Options{
      {"wmctrl", "-i", "-r", id.str(), "-b", "add,fullscreen"},
      environment_without_display({"DISPLAY=" + session.xvfb().display_name()})});
  ASSERT_TRUE(ended_with_status(wmctrl, 0));
  ASSERT_TRUE(
      session.wait_for_place(whole_screen, "the whole dive display", shows_whole_dive_display));
  session.client().tap("F11");
  ASSERT_TRUE(session.wait_for_place(*opened, "the whole dive display", shows_whole_dive_display));
  EXPECT_FALSE(session.probe().full_screen_state(*session.window()));
}

struct StartCase {
  std::string name;
  Stage stage;
  Place place;
};

void PrintTo(const StartCase& start, std::ostream* out) {
  *out << start.name;
}

class StartTest : public ::testing::TestWithParam<StartCase> {};

// The window opens as the command line or the screen asks: --scale, --fullscreen, and full
// screen on a screen smaller than the smallest window, with and without a window manager.
TEST_P(StartTest, OpensAtItsPlaceShowingTheWholePage) {
  WindowSession session(GetParam().stage);
  ASSERT_TRUE(session.wait_for_place_showing(GetParam().place, "the whole introduction page",
                                             shows_whole_intro_page));
  const auto shown = session.capture();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(letterboxed_exactly(*shown));
  // The first right arrow ends the introduction page; the second, struck once the key-help page
  // is up (one struck before its wait begins would not end it), ends that page, and the dive's
  // first tick takes the first and ends the program.
  session.client().tap("Right");
  ASSERT_TRUE(session.wait_for_place_showing(
      GetParam().place, "the key-help page", [&shown](const Capture& now) {
        return letterboxed_exactly(now) && now.pixels != shown->pixels;
      }));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

INSTANTIATE_TEST_SUITE_P(
    AsAsked, StartTest,
    ::testing::Values(
        StartCase{"ScaleTwo", Stage().arguments({"--scale", "2"}), {320, 272, 640, 480}},
        StartCase{"FullScreenOption", Stage().arguments({"--fullscreen"}), whole_screen},
        StartCase{"FullScreenOptionUnderOpenbox",
                  Stage().under_openbox().arguments({"--fullscreen"}), whole_screen},
        StartCase{"SmallScreen", Stage().screen("320x200x24"), {0, 0, 320, 200}},
        StartCase{"SmallScreenUnderOpenbox",
                  Stage().screen("320x200x24").under_openbox(),
                  {0, 0, 320, 200}}),
    [](const ::testing::TestParamInfo<StartCase>& param_info) { return param_info.param.name; });

struct FitCase {
  std::string name;
  Stage stage;
  int scale = 0;       // the scale the window must open at; 0: the default size
  std::string notice;  // what the program must say on standard error
};

void PrintTo(const FitCase& fit, std::ostream* out) {
  *out << fit.name;
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

// The window, frame included, fits the screen's usable area: a --scale too large for the screen
// gets the default window, the largest that fits, and says so; on a 640 x 480 screen under a window
// manager the default window is the largest that fits beside the frame, and shows the whole page.
TEST_P(FitTest, TheWindowAndItsFrameFitTheScreen) {
  WindowSession session(GetParam().stage);
  ASSERT_TRUE(session.wait_for("the introduction page", shows_intro_page));
  const auto place = session.place();
  ASSERT_TRUE(place);
  const Place screen = session.probe().screen();
  std::vector<unsigned long> extents = session.probe().frame_extents(*session.window());
  if (extents.empty()) {
    extents = {0, 0, 0, 0};
  }
  ASSERT_EQ(extents.size(), 4U);
  const auto [left, right, top, bottom] =
      std::array{static_cast<int>(extents[0]), static_cast<int>(extents[1]),
                 static_cast<int>(extents[2]), static_cast<int>(extents[3])};
  const Place outer{place->x - left, place->y - top, place->width + left + right,
                    place->height + top + bottom};
  EXPECT_TRUE(outer.x >= 0 && outer.y >= 0 && outer.x + outer.width <= screen.width &&
              outer.y + outer.height <= screen.height)
      << "the window and its frame stand at " << describe(outer) << ", off the screen";
  if (GetParam().scale > 0) {
    EXPECT_EQ(place->width, GetParam().scale * 320);
    EXPECT_EQ(place->height, GetParam().scale * 240);
  } else {
    // A whole 4:3 multiple up to the default 960 x 720, and the next one up would not fit
    // beside the frame.
    EXPECT_EQ(place->width % 4, 0);
    EXPECT_EQ(place->width / 4 * 3, place->height);
    EXPECT_LE(place->width, 960);
    EXPECT_TRUE(place->width == 960 || place->width + 4 + left + right > screen.width ||
                place->height + 3 + top + bottom > screen.height)
        << describe(*place) << " is not the largest window that fits";
  }
  const auto shown = session.capture();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shows_whole_intro_page(*shown));
  session.program().send_signal(SIGTERM);
  EXPECT_TRUE(ended_with_status(session.program(), 0));
  // The notice names the size the window opened at.
  std::string notice = GetParam().notice;
  if (const std::size_t at = notice.find("{size}"); at != std::string::npos) {
    notice.replace(at, 6, std::to_string(place->width) + " x " + std::to_string(place->height));
  }
  EXPECT_EQ(session.program().error_output(), notice);
}

INSTANTIATE_TEST_SUITE_P(
    OnSmallScreens, FitTest,
    ::testing::Values(
        FitCase{"DefaultUnderOpenbox", Stage().screen("640x480x24").under_openbox(), 0, ""},
        // A scale too large gets the default window, the largest that fits, as without one.
        FitCase{"ScaleTwoUnderOpenbox",
                Stage().screen("640x480x24").under_openbox().arguments({"--scale", "2"}), 0,
                "divesim: --scale 2 does not fit the screen (640 x 480 usable): the window opens "
                "at {size}, the largest that fits\n"},
        FitCase{"ScaleFour", Stage().screen("1024x768x24").arguments({"--scale", "4"}), 0,
                "divesim: --scale 4 does not fit the screen (1024 x 768 usable): the window opens "
                "at {size}, the largest that fits\n"},
        FitCase{"ScaleThreeFits", Stage().screen("1024x768x24").arguments({"--scale", "3"}), 3,
                ""}),
    [](const ::testing::TestParamInfo<FitCase>& param_info) { return param_info.param.name; });

struct PresenterCase {
  std::string name;
  Stage stage;
};

void PrintTo(const PresenterCase& presenter, std::ostream* out) {
  *out << presenter.name;
}

class PresenterTest : public ::testing::TestWithParam<PresenterCase> {};

// The ways a picture reaches the screen besides the window surface: on screens whose window
// surface SDL cannot make (30-bit colour, and 8-bit and 16-bit screens, whose windows SDL gives a
// direct-colour map) the program writes the window's pixels itself; a renderer the user chose
// draws through a texture. Each shows the pages and the dive in the palette's exact colours,
// letterboxed, in the window and full screen.
TEST_P(PresenterTest, ShowsThePagesAndTheDiveInExactColours) {
  WindowSession session(GetParam().stage);
  ASSERT_TRUE(reach_dive(session));
  session.client().tap("Down");
  ASSERT_TRUE(session.wait_for("the depth of 2 ft", shows_depth(" 2 ")));
  EXPECT_TRUE(shows_letterboxed(session));
  session.client().tap("F11");
  ASSERT_TRUE(
      session.wait_for_place(whole_screen, "the whole dive display", shows_whole_dive_display));
  EXPECT_TRUE(shows_letterboxed(session));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPresenter, PresenterTest,
    ::testing::Values(PresenterCase{"X11Image30Bit", Stage().screen("1280x1024x30")},
                      PresenterCase{"X11Image16Bit", Stage().screen("1280x1024x16")},
                      PresenterCase{"X11Image8Bit", Stage().screen("1280x1024x8")},
                      // SDL's own software renderer: no OpenGL driver below it.
                      PresenterCase{"SoftwareRenderer",
                                    Stage().variables({"SDL_RENDER_DRIVER=software"})}),
    [](const ::testing::TestParamInfo<PresenterCase>& param_info) {
      return param_info.param.name;
    });

// F11 and Alt+Enter belong to the window: they do not end a page, even when Alt goes down well
// before Enter, as a person types it. Shift tapped alone still ends a page.
TEST(WindowKeys, FullScreenKeysLeaveThePagesStandingAndShiftAloneEndsThem) {
  WindowSession session{Stage()};
  ASSERT_TRUE(session.wait_for("the introduction page", shows_intro_page));
  session.client().tap("F11");
  ASSERT_TRUE(session.wait_for_place(whole_screen, "the introduction page", shows_intro_page));
  session.client().tap("F11");
  ASSERT_TRUE(session.wait_for_place(windowed, "the introduction page", shows_intro_page));
  session.client().tap("Shift_L");
  ASSERT_TRUE(session.wait_for("the key-help page", shows_key_help_page));

  // Alt, and Enter 150 ms later: the delay is the typing being imitated, not a wait.
  session.probe().key("Alt_L", true);
  std::this_thread::sleep_for(150ms);
  session.probe().key("Return", true);
  session.probe().key("Return", false);
  session.probe().key("Alt_L", false);
  ASSERT_TRUE(session.wait_for_place(whole_screen, "the key-help page", shows_key_help_page));
  session.client().tap_chord({"Alt_L", "Return"});
  ASSERT_TRUE(session.wait_for_place(windowed, "the key-help page", shows_key_help_page));
  session.client().tap("Shift_R");
  ASSERT_TRUE(session.wait_for("the dive display at the surface", shows_depth(" 0 ")));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

// While the dive waits in the pause the title says so; on the pages and while it runs it is
// plain.
TEST(WindowTitle, SaysPausedOnlyInThePause) {
  WindowSession session{Stage()};
  ASSERT_TRUE(session.wait_for("the introduction page", shows_intro_page));
  EXPECT_TRUE(session.probe().find_window(title));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for("the key-help page", shows_key_help_page));
  EXPECT_TRUE(session.probe().find_window(title));
  EXPECT_FALSE(session.probe().find_window(paused_title));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for("the dive display", shows_whole_dive_display));
  session.client().tap("Left");
  ASSERT_TRUE(session.wait_for_title(paused_title));
  EXPECT_FALSE(session.probe().find_window(title));
  session.client().tap("Down");
  ASSERT_TRUE(session.wait_for_title(title));
  ASSERT_TRUE(session.wait_for("the depth of 2 ft", shows_depth(" 2 ")));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

// Num Lock switched by another program while the window has the focus: the keypad's 2 types a
// digit (which the dive ignores) instead of steering, and steers again once the lock is off.
TEST(NumLock, SwitchedByAnotherProgramIsReadFromEachKey) {
  WindowSession session{Stage()};
  ASSERT_TRUE(reach_dive(session));
  const auto numlockx = [&](const char* state) {
    ChildProcess lock(ChildProcess::Options{
        {"numlockx", state},
        environment_without_display({"DISPLAY=" + session.xvfb().display_name()})});
    return ended_with_status(lock, 0);
  };
  ASSERT_TRUE(numlockx("off"));
  session.client().tap("KP_Down");
  ASSERT_TRUE(session.wait_for("the depth of 2 ft", shows_depth(" 2 ")));
  ASSERT_TRUE(numlockx("on"));
  // The same key, and then the pause: the key is taken before the pause begins.
  session.client().tap("KP_Down");
  session.client().tap("Left");
  ASSERT_TRUE(session.wait_for_title(paused_title));
  EXPECT_TRUE(session.wait_for("still 2 ft in the pause", shows_depth(" 2 ")));
  ASSERT_TRUE(numlockx("off"));
  session.client().tap("KP_Down");  // ends the pause, and steers in the next tick
  ASSERT_TRUE(session.wait_for("the depth of 4 ft", shows_depth(" 4 ")));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

// Ends the stop of a process when it goes out of scope, whatever the test did before.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid) { kill(pid_, SIGSTOP); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;
  Stopped(Stopped&&) = delete;
  Stopped& operator=(Stopped&&) = delete;
  ~Stopped() { kill(pid_, SIGCONT); }

 private:
  pid_t pid_;
};

class FrozenServerTest : public ::testing::TestWithParam<int> {};

// With the X server stopped, the event loop cannot finish the normal way out; the signal still
// ends the program with status 0, after a short grace.
TEST_P(FrozenServerTest, ASignalEndsTheProgramWithStatusZero) {
  WindowSession session{Stage()};
  ASSERT_TRUE(reach_dive(session));
  {
    const Stopped frozen(session.xvfb().pid());
    session.program().send_signal(GetParam());
    EXPECT_TRUE(ended_with_status(session.program(), 0, testing::scaled(5s)));
  }
}

INSTANTIATE_TEST_SUITE_P(SigtermAndSigint, FrozenServerTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return param_info.param == SIGTERM ? std::string("Sigterm")
                                                              : std::string("Sigint");
                         });

// Started with standard output and error closed, the program opens them on /dev/null rather
// than let the X connection take them, so that a library's message cannot go into the
// connection: here SDL, asked to log every event it queues on standard error, which it does all
// through the run.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  WindowSession session(
      Stage()
          .variables({"SDL_EVENT_LOGGING=1"})
          .started_by({"sh", "-c", R"(exec "$0" "$@" >&- 2>&-)", DIVESIM_PROGRAM}));
  ASSERT_TRUE(reach_dive(session));
  for (const int descriptor : {1, 2}) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(session.program().pid()) + "/fd/" + std::to_string(descriptor),
        error);
    EXPECT_EQ(target, "/dev/null") << "descriptor " << descriptor;
  }
  session.client().tap("Down");
  ASSERT_TRUE(session.wait_for("the depth of 2 ft", shows_depth(" 2 ")));
  EXPECT_TRUE(ends_at_the_right_arrow(session));
}

// The X server going away while the dive runs is a fatal error in the program's own words.
TEST(LostServer, EndsWithStatusOneAndSaysWhy) {
  WindowSession session{Stage()};
  ASSERT_TRUE(reach_dive(session));
  session.disconnect();
  kill(session.xvfb().pid(), SIGKILL);
  ASSERT_TRUE(ended_with_status(session.program(), 1));
  const std::string& written = session.program().error_output();
  const std::string begins = "divesim: Illegal function call: ";
  ASSERT_TRUE(written.starts_with(begins)) << written;
  const std::string cause = written.substr(begins.size());
  EXPECT_TRUE(cause.starts_with("the connection to the X server")) << written;
  EXPECT_EQ(cause.find('\n'), cause.size() - 1) << "not one line: " << written;
}

// An X server that refuses the connection (it asks for a cookie the program is not given): the
// server's reason in the program's one line, and none of Xlib's own words on standard error.
TEST(RefusingServer, TheServersReasonIsSaidOnTheProgramsOneLine) {
  const std::string folder = ::testing::TempDir() + "divesim-auth-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  // One MIT-MAGIC-COOKIE-1 entry for any address and display, in the Xauthority format:
  // family, address, display number, name and data, each length first (two bytes, MSB first).
  const auto counted = [](const std::string& field) {
    return std::string{static_cast<char>(field.size() >> 8U), static_cast<char>(field.size())} +
           field;
  };
  const std::string cookie = folder + "/cookie";
  {
    std::ofstream file(cookie, std::ios::binary);
    file << std::string("\xFF\xFF", 2) << counted("") << counted("")
         << counted("MIT-MAGIC-COOKIE-1") << counted("0123456789abcdef");
  }
  const XvfbServer server("640x480x24", {"-auth", cookie});
  ChildProcess program(ChildProcess::Options{
      {DIVESIM_PROGRAM},
      environment_without_display(
          {"DISPLAY=" + server.display_name(), "XAUTHORITY=" + folder + "/no-cookie-here"})});
  ASSERT_TRUE(ended_with_status(program, 1));
  const std::string& written = program.error_output();
  EXPECT_TRUE(written.starts_with("divesim: Illegal function call: ")) << written;
  EXPECT_EQ(written.find('\n'), written.size() - 1) << "not one line: " << written;
  EXPECT_NE(written.find("the X server " + server.display_name() +
                         " refused the connection: authorization required"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find("Authorization required, but"), std::string::npos) << written;
  std::filesystem::remove_all(folder);
}

struct NoDisplayCase {
  std::string name;
  std::vector<std::string> environment;
  std::string says;
  std::string does_not_say;
};

void PrintTo(const NoDisplayCase& no_display, std::ostream* out) {
  *out << no_display.name;
}

class NoDisplayCauseTest : public ::testing::TestWithParam<NoDisplayCase> {};

// Without a display, the cause line names what is really missing, on one line whatever the
// environment holds.
TEST_P(NoDisplayCauseTest, TheCauseNamesWhatIsMissing) {
  ChildProcess program(ChildProcess::Options{{DIVESIM_PROGRAM},
                                             environment_without_display(GetParam().environment)});
  ASSERT_TRUE(ended_with_status(program, 1));
  const std::string& written = program.error_output();
  ASSERT_TRUE(written.starts_with("divesim: Illegal function call: ")) << written;
  EXPECT_EQ(written.find('\n'), written.size() - 1) << "not one line: " << written;
  EXPECT_EQ(written.find('\x1B'), std::string::npos) << "an escape unescaped: " << written;
  EXPECT_NE(written.find(GetParam().says), std::string::npos) << written;
  if (!GetParam().does_not_say.empty()) {
    EXPECT_EQ(written.find(GetParam().does_not_say), std::string::npos) << written;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NoDisplayCauseTest,
    ::testing::Values(NoDisplayCase{"WaylandDisplayWithoutRuntimeDirectory",
                                    {"WAYLAND_DISPLAY=wayland-9"},
                                    "WAYLAND_DISPLAY=wayland-9, but XDG_RUNTIME_DIR is not set",
                                    "WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set"},
                      NoDisplayCase{"ChosenX11WithoutDisplay",
                                    {"SDL_VIDEODRIVER=x11"},
                                    "(DISPLAY is not set)",
                                    ""},
                      // The environment's values are escaped as the rest of a message is.
                      NoDisplayCase{"DisplayNameThatIsNoCleanLine",
                                    {"DISPLAY=bad\nline\x1B[31m"},
                                    "(DISPLAY=bad\\x0Aline\\x1B[31m)",
                                    ""},
                      NoDisplayCase{"WaylandDisplayThatIsNoCleanLine",
                                    {"WAYLAND_DISPLAY=way\nland"},
                                    "WAYLAND_DISPLAY=way\\x0Aland, but XDG_RUNTIME_DIR is not set",
                                    ""}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace divesim::e2e
