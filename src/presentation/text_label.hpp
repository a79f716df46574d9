// A text printed at a fixed place of a page: the pages' and the dive display's captions.
#pragma once

#include <string_view>

namespace divesim {

// Row and column of the text's first character, counted from 1 like TextConsole::locate.
struct TextLabel {
  int row;
  int column;
  std::string_view text;
};

}  // namespace divesim
