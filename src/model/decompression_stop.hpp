// The decompression stop depth that keeps every compartment within its scaled surfacing ratio.
#pragma once

#include "model/compartment.hpp"

namespace divesim {

// The stop depth in feet, a multiple of 10 (0 when no compartment asks for one): for each
// compartment floor(tension / ratio * 3.3 - 2.3) * 10, and the largest that is above 0.
float compute_stop_depth(const Compartments& compartments);

}  // namespace divesim
