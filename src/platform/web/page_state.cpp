/*
 * Passes the page's state to its JavaScript, then divides the page between the picture and the
 * controls.
 */
#include "platform/web/page_state.hpp"

#include <array>

#include "platform/web/page_calls.hpp"
#include "platform/web/page_layout.hpp"

namespace divesim {

void show_page_state(PageState state, const std::string& text) {
  // The state is shown first, because the layout then measures the controls as that state leaves
  // them.
  divesim_show_page_state(static_cast<int>(state), text.c_str());
  lay_out_page();
}

void lay_out_page() {
  std::array<int, 6> sizes{};
  const int width = divesim_page_width();
  const int height = divesim_page_height();
  // The page fills in two groups of three numbers, which page_layout takes in this order.
  divesim_measure_controls(sizes.data(), width);
  const PageLayout layout =
      page_layout(width, height, {sizes[0], sizes[1], sizes[2]}, {sizes[3], sizes[4], sizes[5]});
  divesim_place_page(layout.picture.x, layout.picture.y, layout.picture.width,
                     layout.picture.height, layout.controls_beside ? 1 : 0, layout.controls.x,
                     layout.controls.y, layout.controls.width, layout.controls.height);
}

}  // namespace divesim
