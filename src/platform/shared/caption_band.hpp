// The band below the picture where a steered replay's captions stand, whole and wrapped, in the
// console's own 8 x 8 font: where the picture goes when there is a band, where the band goes,
// and which window pixels of it are ink. Plain C++, so that every presenter (and a test) lays it
// out the same way.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared/window_geometry.hpp"

namespace divesim {

struct CaptionBand {
  ClientRect picture;             // the 4:3 picture: centred with no band, at the top above one
  ClientRect band;                // the band below the picture; empty (0 x 0) with no lines
  int scale = 1;                  // window pixels per font pixel
  std::vector<std::string> rows;  // the lines wrapped to the band's width, in the font's codes
  friend bool operator==(const CaptionBand&, const CaptionBand&) = default;
};

// The band's text in the font's codes (32 to 126): an accented Latin letter as its letter, a
// dash or quote of UTF-8 as the ASCII one, any other character as '?'.
std::string band_text(std::string_view utf8);

// The layout of a client area of `width` x `height` for `lines` (each a paragraph, wrapped at
// blanks; a word longer than a row is cut). With no lines, the picture stands where
// picture_rect puts it. With lines, the font is as large as the picture's own text (window
// pixels per picture pixel across) while the band still fits below the picture, else smaller,
// down to one window pixel per font pixel; the picture is the largest 4:3 box above the band,
// centred across.
CaptionBand lay_out_caption_band(int width, int height, const std::vector<std::string>& lines);

// Calls `ink` with each run of ink of the band's text: a rectangle in client coordinates, one
// font pixel (`scale` window pixels) high.
void for_each_band_ink(const CaptionBand& layout,
                       const std::function<void(const ClientRect&)>& ink);

}  // namespace divesim
