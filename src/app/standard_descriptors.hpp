// The three standard descriptors, as the program was started with them.
#pragma once

namespace divesim {

// Opens each of the descriptors 0 to 2 that the program was started without on /dev/null, so
// that no file the program opens later takes its number (and no message meant for standard
// error lands in a key log, or in the desktop window's connection to the X server, which would
// wreck it). Call it first thing, before any file is opened. When standard output was one of
// them, tells the file rules (note_standard_output_was_closed), so that an output meant for it
// fails instead of vanishing.
void open_closed_standard_descriptors();

}  // namespace divesim
