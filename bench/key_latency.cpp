// Key to picture: how long after a down arrow the window shows the new depth, measured on the
// real program under Xvfb, with keys struck at random moments of the tick period.
// Usage: divesim_key_latency [path/to/divesim [samples [program arguments...]]]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs a program on a private Xvfb display, strikes down arrows through XTest and times each one
// until a small rectangle of the window changes. The server has to be up and DISPLAY set before
// the program starts, because the child inherits its environment at the fork. After the window is
// found, two spaces take the program to the measured state, and each sample then compares fresh
// captures with one taken just before the key. Setup and timeout errors end the run with exit code
// 1 through one shared exit.
[[noreturn]] void fail(const std::string& why) {
  std::fputs(("divesim_key_latency: " + why + "\n").c_str(), stderr);
  std::exit(1);
}

// Forks and executes a command found through PATH, returning the child's pid for a later waitpid.
// A non-negative pass_fd becomes descriptor 3 in the child; -1 passes none.
pid_t start(std::vector<std::string> arguments, int pass_fd) {
  const pid_t pid = fork();
  if (pid < 0) {
    fail("fork failed");
  }
  if (pid == 0) {
    if (pass_fd >= 0) {
      dup2(pass_fd, 3);
    }
    // The pointers refer to the strings' own storage, so arguments must stay unchanged until
    // execvp, which also needs the closing null.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  return pid;
}

// Starts Xvfb on a display number it picks; returns the display name.
std::string start_xvfb(pid_t& pid) {
  std::array<int, 2> number_pipe{};
  if (pipe(number_pipe.data()) != 0) {
    fail("pipe failed");
  }
  pid = start({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
              number_pipe[1]);
  // With the parent's write end closed, read returns 0 once Xvfb exits, so a failed start is
  // noticed at once.
  close(number_pipe[1]);
  std::string number;
  // The number may arrive in pieces, so reading goes on until its newline: "99\n" gives ":99".
  // Each wait is limited to 10 s.
  while (number.find('\n') == std::string::npos) {
    pollfd ready{number_pipe[0], POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) {
      fail("Xvfb did not start");
    }
    std::array<char, 16> buffer{};
    const ssize_t count = read(number_pipe[0], buffer.data(), buffer.size());
    if (count <= 0) {
      fail("Xvfb did not start");
    }
    number.append(buffer.data(), static_cast<std::size_t>(count));
  }
  close(number_pipe[0]);
  return ":" + number.substr(0, number.find('\n'));
}

// Looks only at direct children of the root window and needs an exact title; if several match, the
// last one wins.
std::optional<Window> find_window(Display* display, const char* title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<Window> found;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return found;
  }
  for (const Window child : std::span(children, count)) {
    char* name = nullptr;
    if (XFetchName(display, child, &name) != 0 && name != nullptr) {
      if (std::string(name) == title) {
        found = child;
      }
      XFree(name);
    }
  }
  XFree(children);
  return found;
}

// The pixels of the window rectangle that shows text row 22, columns 1 to 5 (the depth) in a
// 960 x 720 window: 3 window pixels a picture pixel across, 3.6 down.
std::vector<unsigned long> depth_cells(Display* display, Window window) {
  constexpr int left = 0;
  // Multiplying before dividing keeps the 3.6 scale in integers: 168 * 36 / 10 is 604, while 36 /
  // 10 alone would give 3.
  constexpr int top = 168 * 36 / 10;
  constexpr int width = 5 * 8 * 3;
  constexpr int height = 8 * 36 / 10;
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, window, left, top, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(XGetPixel(image, x, y));
    }
  }
  XDestroyImage(image);
  return pixels;
}

// XSync waits until the server has processed both the press and the release, so neither lingers in
// the client's buffer.
void tap(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span arguments(argv, static_cast<std::size_t>(argc));
  const std::string program = arguments.size() > 1 ? arguments[1] : "build/release/divesim";
  const int samples = arguments.size() > 2 ? std::atoi(arguments[2]) : 60;
  std::vector<std::string> command = {program};
  for (std::size_t i = 3; i < arguments.size(); ++i) {
    command.emplace_back(arguments[i]);
  }

  pid_t xvfb = 0;
  const std::string display_name = start_xvfb(xvfb);
  setenv("DISPLAY", display_name.c_str(), 1);
  const pid_t divesim = start(command, -1);
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) {
    fail("cannot open " + display_name);
  }
  std::optional<Window> window;
  // Up to 500 tries 10 ms apart, about 5 s, for the window to appear.
  for (int attempt = 0; attempt < 500 && !window; ++attempt) {
    std::this_thread::sleep_for(10ms);
    window = find_window(display, "Dive computer");
  }
  if (!window) {
    fail("no window");
  }
  std::this_thread::sleep_for(300ms);
  tap(display, XK_space);
  std::this_thread::sleep_for(100ms);
  tap(display, XK_space);
  std::this_thread::sleep_for(500ms);

  // The fixed seed repeats the same sequence of pauses in every run, each 200 to 300 ms long.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> phase_us(0, 100'000);
  std::vector<double> latencies_ms;
  for (int sample = 0; sample < samples; ++sample) {
    std::this_thread::sleep_for(std::chrono::microseconds(200'000 + phase_us(random)));
    // Captured before the clock starts, so this capture's cost is not counted.
    const std::vector<unsigned long> before = depth_cells(display, *window);
    const Clock::time_point struck = Clock::now();
    tap(display, XK_Down);
    std::optional<double> latency;
    // Polls without sleeping, so the resolution is one capture, and the capture that reveals the
    // change is part of the latency.
    while (!latency && Clock::now() - struck < 2s) {
      if (depth_cells(display, *window) != before) {
        latency = std::chrono::duration<double, std::milli>(Clock::now() - struck).count();
      }
    }
    if (!latency) {
      fail("the depth did not change within 2 s");
    }
    latencies_ms.push_back(*latency);
  }
  // This key has to end the program, since the first waitpid blocks until it exits; the display
  // server is stopped only afterwards.
  tap(display, XK_Right);
  XCloseDisplay(display);
  int status = 0;
  waitpid(divesim, &status, 0);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, &status, 0);

  std::sort(latencies_ms.begin(), latencies_ms.end());
  // For an even count this is the upper of the two middle values: index 30 of 60.
  const double median = latencies_ms[latencies_ms.size() / 2];
  // Cuts to one decimal without rounding: 12.37 becomes "12.3 ms".
  const auto milliseconds = [](double value) {
    return std::to_string(static_cast<int>(value)) + "." +
           std::to_string(static_cast<int>(value * 10.0) % 10) + " ms";
  };
  std::cout << "key to picture over " << samples << " keys: min "
            << milliseconds(latencies_ms.front()) << ", median " << milliseconds(median) << ", max "
            << milliseconds(latencies_ms.back()) << "\n";
  return 0;
}
