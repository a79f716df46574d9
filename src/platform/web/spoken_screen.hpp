// What the page's live region says of the picture, for a screen reader: the status rows as words
// in the dive (depth, minutes since the start, minutes left or the stop depth), the whole text
// of a page before it, and a steered replay's captions. Plain C++: the page hands it every
// picture it presents and every caption it shows, and it tells the page's side what to say, and
// when, so that the region never floods and no text cuts another off: a caption goes first, a
// new depth is said once it has settled, the minutes going by now and then, and never two texts
// within two seconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/display.hpp"

namespace divesim {

// What the spoken screen needs of the page: its clock, its live region, and a wake-up call.
class LiveRegion {
 public:
  LiveRegion() = default;
  LiveRegion(const LiveRegion&) = delete;
  LiveRegion& operator=(const LiveRegion&) = delete;
  LiveRegion(LiveRegion&&) = delete;
  LiveRegion& operator=(LiveRegion&&) = delete;
  virtual ~LiveRegion() = default;

  // The page's clock, in milliseconds.
  virtual double now_ms() = 0;
  // Puts `text` in the live region, to be said now.
  virtual void say(const std::string& text) = 0;
  // Calls SpokenScreen::speak_when_due() at `time_ms` on the page's clock (or soon after),
  // in place of any wake-up asked before.
  virtual void wake_at(double time_ms) = 0;
};

// A display that passes every picture on to another one and says the screen's text through the
// live region when it changes: in the dive (while the text viewport is the status rows) the
// status rows, before it every row of the screen. The text is read back only when the pixels of
// its rows changed, so that a picture whose text stands still costs a comparison.
//
// When a text is said: a page, the dive's beginning and its pause (its end: "Going on.") as soon
// as they come; a new depth once no other has come for `settle_ms`; the minutes going by
// `minutes_every_ms` after the last text said; and never sooner than `spacing_ms` after the last
// one. What is said is the screen as it was last presented at the moment of saying, not as it
// was when the change came; a text equal to the last one said is not said again.
//
// A caption (say_caption) takes its turn before the screen's text: it is said as soon as the
// spacing allows, ahead of any screen text waiting, which then waits the spacing after it. It is
// never dropped: one that comes while another waits is said with it, after it.
class SpokenScreen final : public PictureDisplay {
 public:
  SpokenScreen(PictureDisplay& shown, const TextConsole& console, LiveRegion& region)
      : shown_(shown), console_(console), region_(region) {}

  void present(GraphicsScreen& screen, bool paused) override;

  // Says what is due by now, if anything; asks the region to wake it again for what is due later.
  void speak_when_due();

  // The lines of a caption the page shows (a steered replay's captions at a hold, or the words
  // at its end), said as one text: each line a sentence.
  void say_caption(const std::vector<std::string>& lines);

  // The rows of the status text, and of the depth among them.
  static constexpr int status_first_row = 22;
  static constexpr int status_last_row = 24;
  static constexpr int depth_row = 22;

  static constexpr double settle_ms = 1000.0;
  static constexpr double spacing_ms = 2000.0;
  static constexpr double minutes_every_ms = 5000.0;

 private:
  static constexpr int row_px = 8;
  using Rows = std::array<std::uint8_t, static_cast<std::size_t>(GraphicsScreen::pixel_count)>;

  // Why a text waits to be said; a later reason of more weight takes the place of an earlier one.
  enum class Waiting : std::uint8_t { nothing, minutes, depth, at_once };
  // The pause's word said with the status rows.
  enum class PauseWord : std::uint8_t { none, paused, going_on };

  void wait(Waiting why);
  [[nodiscard]] double due_ms() const;
  // When the spacing lets the next text be said.
  [[nodiscard]] double next_turn_ms() const;
  [[nodiscard]] std::string text_to_say() const;
  void say_now(const std::string& text, double now);
  void wake_at(double due, double now);

  PictureDisplay& shown_;
  const TextConsole& console_;
  LiveRegion& region_;
  bool in_dive_ = false;
  bool read_ = false;    // something has been read since the start
  bool paused_ = false;  // the dive is in its pause, as last presented
  Rows pixels_{};        // the pixels of the rows read last, from their first row on
  std::string text_;     // the text of the screen as last presented
  std::string depth_;
  std::string said_;     // the last text of the screen said
  std::string caption_;  // the captions waiting to be said, or empty
  Waiting waiting_ = Waiting::nothing;
  PauseWord pause_word_ = PauseWord::none;
  double depth_changed_ms_ = 0.0;
  double said_ms_ = 0.0;  // when the last text (the screen's or a caption) was said
  bool said_once_ = false;
  double wake_ms_ = -1.0;  // the wake-up asked last, negative for none
};

}  // namespace divesim
