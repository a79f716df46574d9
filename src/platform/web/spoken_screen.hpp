// What the page's live region says of the picture, for a screen reader: the status rows as words
// in the dive (depth, minutes since the start, minutes left or the stop depth), the whole text
// of a page before it. Plain C++: the page hands it every picture it presents, and it tells the
// page's side what to say when the text changes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/display.hpp"

namespace divesim {

// How urgently a text is to be said: at once (a new page, a new depth: the user's own key) or
// when the page's pace of saying things allows (the minutes going by).
enum class Urgency : std::uint8_t { when_due, at_once };

// A display that passes every picture on to another one and says the screen's text through
// `say` whenever it changes: in the dive (while the text viewport is the status rows) the status
// rows, before it every row of the screen. The text is read back only when the pixels of its
// rows changed, so that a picture whose text stands still costs a comparison.
class SpokenScreen final : public PictureDisplay {
 public:
  using Say = std::function<void(const std::string& text, Urgency urgency)>;

  SpokenScreen(PictureDisplay& shown, const TextConsole& console, Say say)
      : shown_(shown), console_(console), say_(std::move(say)) {}

  void present(GraphicsScreen& screen, bool paused) override;

  // The rows of the status text, and of the depth among them.
  static constexpr int status_first_row = 22;
  static constexpr int status_last_row = 24;
  static constexpr int depth_row = 22;

 private:
  static constexpr int row_px = 8;
  using Rows = std::array<std::uint8_t, static_cast<std::size_t>(GraphicsScreen::pixel_count)>;

  PictureDisplay& shown_;
  const TextConsole& console_;
  Say say_;
  bool in_dive_ = false;
  bool read_ = false;    // something has been read since the start
  bool paused_ = false;  // the dive is in its pause, as last said
  Rows pixels_{};        // the pixels of the rows read last, from their first row on
  std::string text_;
  std::string depth_;
};

}  // namespace divesim
