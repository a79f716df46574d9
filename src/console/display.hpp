// Where the program hands its picture to be shown.
#pragma once

#include "console/graphics_screen.hpp"

namespace divesim {

// Called on the program thread at each tick boundary and before every key wait. Copies what it
// needs of the screen (when its revision moved) and returns at once.
class Display {
 public:
  Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  Display(Display&&) = delete;
  Display& operator=(Display&&) = delete;
  virtual ~Display() = default;

  virtual void present(const GraphicsScreen& screen) = 0;
};

}  // namespace divesim
