// The fixed frame of the dive display, drawn once before the first tick.
#include "presentation/dive_layout.hpp"

#include "model/ambient.hpp"

namespace divesim {

float bucket_origin_x(int i) {
  return static_cast<float>(500.0 * static_cast<double>(i));
}

// Pressures stand above the surface on the depth axis's own scale: one atmosphere per 33 ft.
float bucket_level_y(float pressure_atm) {
  return static_cast<float>(-static_cast<double>(pressure_atm) * static_cast<double>(feet_per_atm));
}

// The half-lives over their buckets, the left-hand caption, the unit, and the time-axis caption
// directly above the surface line. None stands on row 24, so no line end scrolls.
const std::array<TextLabel, 11> dive_layout_captions = {{
    {1, 8, "5"},
    {1, 13, "10"},
    {1, 18, "20"},
    {1, 24, "40"},
    {1, 29, "80"},
    {1, 34, "120"},
    {1, 1, "tissue"},
    {2, 1, "half-"},
    {3, 1, "time"},
    {1, 38, "min"},
    {10, 1, "time >>  5 min tick marks"},
}};

namespace {

constexpr float window_right_x = 3600.0F;
constexpr float deepest_grid_ft = 160.0F;
constexpr float bucket_floor_y = -32.0F;

float plus(float value, double offset) {
  return static_cast<float>(static_cast<double>(value) + offset);
}

}  // namespace

void draw_dive_layout(GraphicsScreen& screen, TextConsole& console,
                      const Compartments& compartments) {
  screen.clear();
  for (const TextLabel& caption : dive_layout_captions) {
    console.locate(caption.row, caption.column);
    console.print_text(caption.text);
  }
  // From here on the status rows' line ends stay within rows 22 to 25 and never scroll the frame.
  console.set_text_viewport(22, 25);

  // The counters are single precision like every number of the layout; all their values are
  // exact.
  float y = 0.0F;
  while (y <= deepest_grid_ft) {
    screen.draw_line(0.0F, y, window_right_x, y, 2);
    y = plus(y, 20.0);
  }

  float x = 1.0F;
  while (x <= window_right_x) {
    screen.draw_line(x, -4.0F, x, 4.0F, -1);
    x = plus(x, 300.0);
  }

  float bucket = 1.0F;
  while (bucket <= static_cast<float>(compartment_count)) {
    const int i = static_cast<int>(bucket);
    const float c = bucket_origin_x(i);
    const float brim =
        bucket_level_y(compartments[static_cast<std::size_t>(i - 1)].surfacing_ratio);
    screen.draw_line(plus(c, -50.0), brim, plus(c, -5.0), brim, 2);
    screen.draw_line(plus(c, 305.0), brim, plus(c, 350.0), brim, 2);
    screen.draw_line(plus(c, -5.0), brim, plus(c, -5.0), bucket_floor_y, 2);
    screen.draw_line(plus(c, 305.0), brim, plus(c, 305.0), bucket_floor_y, 2);
    screen.draw_line(plus(c, -5.0), bucket_floor_y, plus(c, 305.0), bucket_floor_y, 2);
    bucket = plus(bucket, 1.0);
  }
}

}  // namespace divesim
