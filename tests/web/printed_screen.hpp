// A fixture for what the page reads off the screen: the dive's graphics screen (mode 1, its
// window as the dive sets it) with a text console to print on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"

namespace divesim {

class PrintedScreenTest : public ::testing::Test {
 protected:
  PrintedScreenTest() {
    screen_.attach_console(console_);
    screen_.set_mode(1);
    screen_.set_window(0, -160, 3600, 240, YAxis::down);
  }
  void print_at(int row, int column, const std::string& text) {
    console_.locate(row, column);
    console_.print_text(text);
  }

  GraphicsScreen screen_;
  TextConsole console_{screen_};
};

}  // namespace divesim
