// Where the page puts the picture and its controls (the buttons and the note under them), so
// that the controls never cover the picture. Plain C++: the page's glue measures the controls.
#pragma once

#include "platform/shared/window_geometry.hpp"

namespace divesim {

// The size of the controls laid out one way, in CSS pixels: the whole of them, and the height of
// their first part that always shows, never scrolled away (the replay area while a replay is
// steered: its controls and timeline); 0 when all of them may scroll.
struct ControlsSize {
  int width = 0;
  int height = 0;
  int fixed_height = 0;
};

struct PageLayout {
  ClientRect picture;
  ClientRect controls;
  // The controls stand in a column at the right edge of the page; otherwise in a bar along its
  // bottom edge, as wide as the page.
  bool controls_beside = false;
  friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

// The most of the page's height the bar of controls takes: a third of it, or one row of buttons
// when that is more, but never more than half of it. A bar that needs more scrolls, so that a
// small window (a phone's, a window of 200 x 150) keeps a picture and every control.
inline constexpr int bar_row_height = 42;
int largest_bar_height(int page_height);

// The picture is the largest 4:3 box that fits the page beside the controls (`beside`: their
// size as a column at the right edge, placed in its bottom corner) or above them (`below`: their
// size as a bar across the bottom edge, laid out at the page's width), whichever gives the larger
// picture, the bar when both give the same. The picture stays centred on the page when the
// controls fit in the border the letterbox leaves; otherwise it moves away from them just enough,
// so it is centred in the space they leave. A column taller than the page cannot stand beside;
// a bar higher than largest_bar_height is cut to it (it scrolls). Controls with a part that
// always shows (fixed_height) keep that part and a row under it: the bar is cut to no less,
// up to two thirds of the page; the column, when that much is no higher than the page, stands
// beside it cut to the page's height.
PageLayout page_layout(int page_width, int page_height, ControlsSize beside, ControlsSize below);

}  // namespace divesim
