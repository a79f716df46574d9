// Which of SDL's video drivers the window opens on: one that shows a window to a user.
#pragma once

namespace divesim {

// Starts SDL's video. SDL would otherwise fall back to its invisible "offscreen" driver when
// there is no X server and no Wayland compositor, and the program would run unseen; a driver the
// user chose with SDL_VIDEODRIVER is taken as it is. Throws the console's Illegal function call,
// naming for each driver tried what is missing, when there is no display.
void open_video();

}  // namespace divesim
