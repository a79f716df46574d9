// The page's layout: the letterbox in the space the controls leave.
#include "platform/web/page_layout.hpp"

#include <algorithm>

namespace divesim {
namespace {

// The largest 4:3 box in `width` x `height` (nothing when either is not positive).
ClientRect box_in(int width, int height) {
  if (width <= 0 || height <= 0) {
    return {};
  }
  return picture_rect(width, height);
}

int area(const ClientRect& rect) {
  return rect.width * rect.height;
}

}  // namespace

int largest_bar_height(int page_height) {
  return std::min(std::max(page_height / 3, bar_row_height), page_height / 2);
}

PageLayout page_layout(int page_width, int page_height, ControlsSize beside, ControlsSize below) {
  // A bar with a part that always shows keeps that part and a row under it, up to two thirds
  // of the page.
  const int kept = below.fixed_height > 0
                       ? std::min(below.fixed_height + bar_row_height, page_height * 2 / 3)
                       : 0;
  below.height = std::min(below.height, std::max(largest_bar_height(page_height), kept));
  // Above a bar: centred on the page unless that puts its bottom into the bar.
  PageLayout above;
  above.picture = box_in(page_width, page_height - below.height);
  above.picture.x = (page_width - above.picture.width) / 2;
  above.picture.y = std::max(0, std::min((page_height - above.picture.height) / 2,
                                         page_height - below.height - above.picture.height));
  above.controls = {0, std::max(0, page_height - below.height), page_width, below.height};
  if (beside.height > page_height) {
    // A column with a part that always shows stands cut to the page's height, its rest
    // scrolling, when that part and a row under it fit.
    if (beside.fixed_height == 0 || beside.fixed_height + bar_row_height > page_height) {
      return above;
    }
    beside.height = page_height;
  }

  // Beside a column: centred on the page unless that puts its right edge into the column.
  PageLayout left;
  left.controls_beside = true;
  left.picture = box_in(page_width - beside.width, page_height);
  left.picture.x = std::min((page_width - left.picture.width) / 2,
                            page_width - beside.width - left.picture.width);
  left.picture.y = (page_height - left.picture.height) / 2;
  left.controls = {page_width - beside.width, page_height - beside.height, beside.width,
                   beside.height};
  return area(left.picture) > area(above.picture) ? left : above;
}

}  // namespace divesim
