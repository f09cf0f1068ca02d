// ImageStrip: ImageList_Create and ImageList_AddMasked over a bitmap resource.
#include "ui/image_strip_win.h"

#include <commctrl.h>

namespace carvemontrix::ui {

OwnedImageList LoadImageStrip(const char* bitmapResource, int size, UINT colourFlags) {
  OwnedImageList list(ImageList_Create(size, size, colourFlags | ILC_MASK, 0, 1));
  // The list copies the pictures; the bitmap goes when this returns.
  OwnedBitmap strip(LoadBitmapA(GetModuleHandleA(nullptr), bitmapResource));
  if (list && strip) ImageList_AddMasked(list.get(), strip.get(), kTransparentGround);
  return list;
}

}  // namespace carvemontrix::ui
