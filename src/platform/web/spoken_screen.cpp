// The screen's text for the page's live region.
#include "platform/web/spoken_screen.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/web/screen_text.hpp"

namespace divesim {

void SpokenScreen::present(GraphicsScreen& screen, bool paused) {
  shown_.present(screen, paused);
  // After the dive display's layout the text viewport is the status rows and the line below
  // them; before it, the pages use the whole screen.
  const bool in_dive = console_.viewport_top() == status_first_row;
  // The dive's pause begins or ends: said at once, with the status rows as they are then.
  if (in_dive && in_dive_ && read_ && paused != paused_) {
    paused_ = paused;
    text_ = screen_text(screen, status_first_row, status_last_row, TextRows::sentences);
    depth_ = screen_text(screen, depth_row, depth_row, TextRows::sentences);
    const auto offset =
        static_cast<std::size_t>(status_first_row - 1) * row_px * GraphicsScreen::width_px;
    const auto count = static_cast<std::size_t>(status_last_row - status_first_row + 1) * row_px *
                       GraphicsScreen::width_px;
    std::copy_n(std::span(screen.pixels()).subspan(offset, count).begin(), count, pixels_.begin());
    say_(paused ? text_ + " Paused." : "Going on. " + text_, Urgency::at_once);
    return;
  }
  paused_ = in_dive && paused;
  const int first = in_dive ? status_first_row : 1;
  const int last = in_dive ? status_last_row : TextConsole::grid_rows;
  const auto offset = static_cast<std::size_t>(first - 1) * row_px * GraphicsScreen::width_px;
  const auto count = static_cast<std::size_t>(last - first + 1) * row_px * GraphicsScreen::width_px;
  const std::span<const std::uint8_t> rows = std::span(screen.pixels()).subspan(offset, count);
  const std::span<std::uint8_t> kept = std::span(pixels_).first(count);
  if (read_ && in_dive == in_dive_ && std::equal(rows.begin(), rows.end(), kept.begin())) {
    return;
  }
  std::copy(rows.begin(), rows.end(), kept.begin());
  const bool moved_on = !read_ || in_dive != in_dive_;
  read_ = true;
  in_dive_ = in_dive;
  std::string text =
      screen_text(screen, first, last, in_dive ? TextRows::sentences : TextRows::paragraphs);
  if (text == text_ && !moved_on) {
    return;
  }
  text_ = std::move(text);
  std::string depth =
      in_dive ? screen_text(screen, depth_row, depth_row, TextRows::sentences) : std::string();
  const bool new_depth = depth != depth_;
  depth_ = std::move(depth);
  say_(text_, moved_on || !in_dive || new_depth ? Urgency::at_once : Urgency::when_due);
}

}  // namespace divesim
