// The screen's text for the page's live region.
#include "platform/web/spoken_screen.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "platform/web/screen_text.hpp"

namespace divesim {

// The picture goes on to the other display first, on every call. Then the text's rows are compared
// and, if need be, read, and each path ends in speak_when_due(), so a text that was waiting can be
// said even when nothing has changed.
void SpokenScreen::present(GraphicsScreen& screen, bool paused) {
  shown_.present(screen, paused);
  const double now = region_.now_ms();
  // After the dive display's layout the text viewport is the status rows and the line below
  // them; before it, the pages use the whole screen.
  const bool in_dive = console_.viewport_top() == status_first_row;
  // The dive's pause begins or ends: said as soon as may be, with the status rows.
  if (in_dive && in_dive_ && read_ && paused != paused_) {
    paused_ = paused;
    text_ = screen_text(screen, status_first_row, status_last_row, TextRows::sentences);
    // The depth is kept up to date here too, so that the next picture does not take one already
    // read for a new one.
    depth_ = screen_text(screen, depth_row, depth_row, TextRows::sentences);
    // Rows count from 1: row 22 starts after 21 * 8 lines of pixels, and the three status rows
    // take 24 lines.
    const auto offset =
        static_cast<std::size_t>(status_first_row - 1) * row_px * GraphicsScreen::width_px;
    const auto count = static_cast<std::size_t>(status_last_row - status_first_row + 1) * row_px *
                       GraphicsScreen::width_px;
    std::copy_n(std::span(screen.pixels()).subspan(offset, count).begin(), count, pixels_.begin());
    pause_word_ = paused ? PauseWord::paused : PauseWord::going_on;
    wait(Waiting::at_once);
    speak_when_due();
    return;
  }
  paused_ = in_dive && paused;
  const int first = in_dive ? status_first_row : 1;
  const int last = in_dive ? status_last_row : TextConsole::grid_rows;
  const auto offset = static_cast<std::size_t>(first - 1) * row_px * GraphicsScreen::width_px;
  const auto count = static_cast<std::size_t>(last - first + 1) * row_px * GraphicsScreen::width_px;
  const std::span<const std::uint8_t> rows = std::span(screen.pixels()).subspan(offset, count);
  const std::span<std::uint8_t> kept = std::span(pixels_).first(count);
  // The kept pixels start at row 22 in the dive and at row 1 before it, so they can be compared
  // only while that has not changed.
  if (read_ && in_dive == in_dive_ && std::equal(rows.begin(), rows.end(), kept.begin())) {
    speak_when_due();
    return;
  }
  std::copy(rows.begin(), rows.end(), kept.begin());
  const bool moved_on = !read_ || in_dive != in_dive_;
  read_ = true;
  in_dive_ = in_dive;
  std::string text =
      screen_text(screen, first, last, in_dive ? TextRows::sentences : TextRows::paragraphs);
  // Changed pixels can still read as the same words, as when only a drawing changes; that asks for
  // no speech.
  if (text == text_ && !moved_on) {
    speak_when_due();
    return;
  }
  text_ = std::move(text);
  std::string depth =
      in_dive ? screen_text(screen, depth_row, depth_row, TextRows::sentences) : std::string();
  const bool new_depth = depth != depth_;
  depth_ = std::move(depth);
  if (moved_on || !in_dive) {
    pause_word_ = PauseWord::none;
    wait(Waiting::at_once);
  } else if (new_depth) {
    // Each new depth restarts the settling time.
    depth_changed_ms_ = now;
    wait(Waiting::depth);
  } else {
    wait(Waiting::minutes);
  }
  speak_when_due();
}

void SpokenScreen::wait(Waiting why) {
  // The enumerators stand in order of weight: minutes asked for while a depth waits leave it
  // waiting as a depth.
  waiting_ = std::max(waiting_, why);
}

double SpokenScreen::next_turn_ms() const {
  // Before the first text there is nothing to keep a distance from, so the turn has already come.
  return said_once_ ? said_ms_ + spacing_ms : -std::numeric_limits<double>::infinity();
}

double SpokenScreen::due_ms() const {
  constexpr double at_once = -std::numeric_limits<double>::infinity();
  double due = at_once;
  switch (waiting_) {
    case Waiting::minutes:
      due = said_once_ ? said_ms_ + minutes_every_ms : at_once;
      break;
    case Waiting::depth:
      due = depth_changed_ms_ + settle_ms;
      break;
    case Waiting::nothing:
    case Waiting::at_once:
      break;
  }
  // If the last text was said at 10000 and the depth changed at 10500, it has settled at 11500,
  // but the spacing holds it until 12000.
  return std::max(due, next_turn_ms());
}

std::string SpokenScreen::text_to_say() const {
  switch (pause_word_) {
    case PauseWord::paused:
      return text_ + " Paused.";
    case PauseWord::going_on:
      return "Going on. " + text_;
    case PauseWord::none:
      break;
  }
  return text_;
}

void SpokenScreen::say_caption(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) {
      continue;
    }
    text.append(text.empty() ? "" : " ").append(line);
    if (std::string_view(".!?:").find(line.back()) == std::string_view::npos) {
      text += '.';
    }
  }
  if (text.empty()) {
    return;
  }
  caption_.append(caption_.empty() ? "" : " ").append(text);
  speak_when_due();
}

void SpokenScreen::say_now(const std::string& text, double now) {
  said_ms_ = now;
  said_once_ = true;
  region_.say(text);
}

void SpokenScreen::wake_at(double due, double now) {
  // A wake-up asked for this time already comes; one that has passed came early.
  if (due != wake_ms_ || now >= wake_ms_) {
    wake_ms_ = due;
    region_.wake_at(due);
  }
}

void SpokenScreen::speak_when_due() {
  const double now = region_.now_ms();
  // A caption first: the screen's text waits its turn after it.
  if (!caption_.empty()) {
    const double turn = next_turn_ms();
    if (now < turn) {
      wake_at(turn, now);
      return;
    }
    // The caption is emptied as it is said, and said_ms_ moves to now, so screen text still
    // waiting falls due 2000 ms later at the earliest.
    say_now(std::exchange(caption_, std::string()), now);
  }
  if (waiting_ == Waiting::nothing) {
    return;
  }
  const double due = due_ms();
  if (now >= due) {
    std::string text = text_to_say();
    // The reason is cleared even when the text equals the last one said; said_ms_ then stays as it
    // was, so the silence uses up no turn.
    waiting_ = Waiting::nothing;
    pause_word_ = PauseWord::none;
    if (text != said_) {
      said_ = std::move(text);
      say_now(said_, now);
    }
    return;
  }
  wake_at(due, now);
}

}  // namespace divesim
