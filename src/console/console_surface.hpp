// The two cell operations the text console needs from the screen it paints on.
#pragma once

namespace divesim {

// Rows and columns count from 1; a cell is 8 x 8 pixels. Implemented by GraphicsScreen on its
// raster, and by small grids in tests.
class ConsoleSurface {
 public:
  ConsoleSurface() = default;
  ConsoleSurface(const ConsoleSurface&) = delete;
  ConsoleSurface& operator=(const ConsoleSurface&) = delete;
  ConsoleSurface(ConsoleSurface&&) = delete;
  ConsoleSurface& operator=(ConsoleSurface&&) = delete;
  virtual ~ConsoleSurface() = default;

  // Repaints the whole cell: the glyph's pixels take `ink`, all others `paper`.
  virtual void paint_cell(int row, int column, char character, int ink, int paper) = 0;

  // Moves text rows top + 1 to bottom up by one text row across the full width (the top row is
  // lost) and fills the bottom row with `fill`. With top == bottom the row is only filled.
  virtual void scroll_band_up(int top, int bottom, int fill) = 0;
};

}  // namespace divesim
