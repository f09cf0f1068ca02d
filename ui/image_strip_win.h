// ImageStrip: an image list filled from a bitmap resource that holds its images side by side on a
// magenta ground, which becomes the images' transparent part.
#pragma once

#include <windows.h>

#include "ui/handles_win.h"

namespace carvemontrix::ui {

inline constexpr COLORREF kTransparentGround = RGB(255, 0, 255);

// `size` x `size` images of the list's colour depth (ILC_COLOR8, ILC_COLOR24 ...), with a mask.
OwnedImageList LoadImageStrip(const char* bitmapResource, int size, UINT colourFlags);

}  // namespace carvemontrix::ui
