// Runs the program headless, natively, with scripted keys, and prints the picture it shows when
// it next waits for a key with nothing left to deliver: what the browser tests compare the
// page's canvas with.
//
//   divesim_render_keys EVENT...
//
// Each EVENT is one of
//   wait:KEYS      the keys struck once the next key wait has begun (the introduction page, the
//                  key-help page, then each pause): the first ends the wait, all are queued in
//                  order, as a page's key handler queues them;
//   tick:N:KEYS    the keys struck just before tick N runs (ticks count from 1);
//   replay:N:FILE  alone: the key log FILE replayed headless until tick N has run, the picture
//                  `--replay FILE --screenshot --at-tick N` writes (what a steered replay in the
//                  page shows held after tick N);
// where KEYS is a list of key names separated by commas: up, down, left, right, home, end,
// pgup, pgdn, ins, del, f1 to f12, enter, esc, bs, tab, space, ctrl+LETTER, alt+LETTER, shift
// (a modifier pressed by itself: it goes down and queues nothing), or one printable character.
// Key texts come from the shared key rules, as the desktop window makes them.
//
// Output: "palette R,G,B R,G,B R,G,B R,G,B", then 200 lines of 320 colour numbers; or "ended"
// when the right arrow ended the run before.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log_file.hpp"
#include "platform/shared/key_texts.hpp"
#include "replay/headless_replay.hpp"

namespace divesim {
namespace {

// One key struck: its key text, or none for a modifier alone.
struct Stroke {
  bool has_text = true;
  std::string text;
};

Stroke stroke_of(std::string_view name) {
  static const std::map<std::string_view, Key, std::less<>> named = {
      {"up", Key::up},        {"down", Key::down}, {"left", Key::left},    {"right", Key::right},
      {"home", Key::home},    {"end", Key::end},   {"pgup", Key::page_up}, {"pgdn", Key::page_down},
      {"ins", Key::insert},   {"del", Key::del},   {"enter", Key::enter},  {"esc", Key::escape},
      {"bs", Key::backspace}, {"tab", Key::tab},   {"f1", Key::f1},        {"f2", Key::f2},
      {"f3", Key::f3},        {"f4", Key::f4},     {"f5", Key::f5},        {"f6", Key::f6},
      {"f7", Key::f7},        {"f8", Key::f8},     {"f9", Key::f9},        {"f10", Key::f10},
      {"f11", Key::f11},      {"f12", Key::f12},
  };
  if (name == "shift") {
    return {false, {}};
  }
  if (name == "space") {
    return {true, " "};
  }
  if (const auto found = named.find(name); found != named.end()) {
    return {true, key_text_of_press(KeyPress{found->second, 0, {}})};
  }
  for (const auto& [prefix, modifiers] :
       {std::pair{std::string_view("ctrl+"), KeyModifiers{.ctrl = true}},
        std::pair{std::string_view("alt+"), KeyModifiers{.left_alt = true}}}) {
    if (name.starts_with(prefix) && name.size() == prefix.size() + 1) {
      return {true, key_text_of_press(KeyPress{Key::letter, name.back(), modifiers})};
    }
  }
  if (name.size() == 1 && name[0] >= ' ' && name[0] <= '~') {
    return {true, std::string(name)};
  }
  throw std::invalid_argument("no key named \"" + std::string(name) + "\"");
}

std::vector<Stroke> strokes_of(std::string_view list) {
  std::vector<Stroke> strokes;
  while (!list.empty()) {
    const std::size_t comma = list.find(',', 1);  // a lone "," is the comma key
    strokes.push_back(stroke_of(list.substr(0, comma)));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return strokes;
}

void strike(KeyboardSink& keyboard, const std::vector<Stroke>& strokes) {
  for (const Stroke& stroke : strokes) {
    if (stroke.has_text) {
      keyboard.push_key(stroke.text);
    } else {
      keyboard.report_key_down();
    }
  }
}

// The picture is printed where the script runs out, and the run stops there.
struct ScriptDone {};

void print_picture(const GraphicsScreen& screen) {
  std::string text = "palette";
  for (int colour = 0; colour < 4; ++colour) {
    const Rgb rgb = screen.shown_colour(colour);
    text += " " + std::to_string(rgb.red) + "," + std::to_string(rgb.green) + "," +
            std::to_string(rgb.blue);
  }
  text += '\n';
  for (int row = 0; row < GraphicsScreen::height_px; ++row) {
    for (int column = 0; column < GraphicsScreen::width_px; ++column) {
      text += static_cast<char>('0' + screen.pixel(column, row));
    }
    text += '\n';
  }
  std::fputs(text.c_str(), stdout);
}

class Script final : public Pacer {
 public:
  // A script that leaves the dive running for good fails rather than runs for ever.
  static constexpr std::uint64_t max_ticks_without_wait = 100'000;

  Script(GraphicsScreen& screen, TextConsole& console) : screen_(screen), console_(console) {
    console_.set_wait_hook([this] { on_wait(); });
  }

  void add_wait(std::vector<Stroke> strokes) { waits_.push_back(std::move(strokes)); }
  void add_tick(std::uint64_t tick, std::vector<Stroke> strokes) {
    auto& at = ticks_[tick];
    at.insert(at.end(), strokes.begin(), strokes.end());
  }

  void before_tick(std::uint64_t tick) override {
    const std::uint64_t last_scripted = ticks_.empty() ? 0 : ticks_.rbegin()->first;
    if (tick > last_scripted + max_ticks_without_wait) {
      throw std::invalid_argument("no key wait came within " +
                                  std::to_string(max_ticks_without_wait) +
                                  " ticks after the script's last key");
    }
    if (const auto found = ticks_.find(tick); found != ticks_.end()) {
      strike(console_.keyboard(), found->second);
      ticks_.erase(found);
    }
  }

 private:
  void on_wait() {
    if (next_wait_ == waits_.size()) {
      if (!ticks_.empty()) {
        throw std::invalid_argument("a wait came before the keys scripted for tick " +
                                    std::to_string(ticks_.begin()->first));
      }
      print_picture(screen_);
      throw ScriptDone{};
    }
    strike(console_.keyboard(), waits_[next_wait_++]);
  }

  GraphicsScreen& screen_;
  TextConsole& console_;
  std::vector<std::vector<Stroke>> waits_;
  std::size_t next_wait_ = 0;
  std::map<std::uint64_t, std::vector<Stroke>> ticks_;
};

int run(std::span<char*> arguments) {
  GraphicsScreen screen;
  TextConsole console(screen);
  screen.attach_console(console);
  if (arguments.size() == 2 && std::string_view(arguments[1]).starts_with("replay:")) {
    const std::string_view event = arguments[1];
    const std::size_t colon = event.find(':', 7);
    if (colon == std::string_view::npos) {
      throw std::invalid_argument("not a replay: \"" + std::string(event) + "\"");
    }
    replay_without_window(read_key_log_file(std::string(event.substr(colon + 1))),
                          std::stoull(std::string(event.substr(7, colon - 7))), screen, console);
    print_picture(screen);
    return EXIT_SUCCESS;
  }
  Script script(screen, console);
  for (const std::string_view event : arguments.subspan(1)) {
    if (event.starts_with("wait:")) {
      script.add_wait(strokes_of(event.substr(5)));
    } else if (event.starts_with("tick:") && event.find(':', 5) != std::string_view::npos) {
      const std::size_t colon = event.find(':', 5);
      script.add_tick(std::stoull(std::string(event.substr(5, colon - 5))),
                      strokes_of(event.substr(colon + 1)));
    } else {
      throw std::invalid_argument("not an event: \"" + std::string(event) + "\"");
    }
  }
  try {
    run_dive(screen, console, script);
  } catch (const ScriptDone&) {
    return EXIT_SUCCESS;
  }
  std::fputs("ended\n", stdout);
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace divesim

int main(int argc, char** argv) {
  try {
    return divesim::run(std::span(argv, static_cast<std::size_t>(argc)));
  } catch (const std::exception& error) {
    std::fputs(("divesim_render_keys: " + std::string(error.what()) + "\n").c_str(), stderr);
    return 2;
  }
}
