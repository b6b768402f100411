#pragma once

#include "IRectangle.h"

#include <vector>

namespace IDesktop {

// The screens that make up the desktop, each in desktop coordinates (origin at the bottom left,
// y up, as every frame rectangle), the primary screen first. Empty without a window system. Any
// thread.
std::vector<IRectangle> screenRects();

} // namespace IDesktop
