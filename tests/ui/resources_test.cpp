// The resources linked into the desktop program: the icon and the four bitmaps with their
// sizes, colour depths and magenta ground, the manifest and the version information.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "carvemontrix_version.h"

namespace carvemontrix::test {
namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

struct LoadedBitmap {
  // LR_CREATEDIBSECTION keeps the resource's own colour depth; without it the bitmap would be
  // matched to the display, and the 24 and 4 bits expected below could not be read back.
  explicit LoadedBitmap(const char* name)
      : handle(static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0,
                                               LR_CREATEDIBSECTION))) {}
  ~LoadedBitmap() { DeleteObject(handle); }
  HBITMAP handle;
};

// Reads one pixel through a memory DC. The bitmap is taken out again before DeleteDC, since GDI
// lets a bitmap sit in one DC at a time and will not delete it while selected.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return colour;
}

// Each bitmap is one row of square images, so its width is height times count: 6 * 24 = 144 and 5
// * 15 = 75.
TEST(Resources, BitmapsHaveTheirSizesDepthsAndMagentaGround) {
  const struct {
    const char* name;
    int width, height, bits, images;
  } cases[] = {
      {"CARVEMONTRIX_IMAGELIST2", 144, 24, 24, 6},
      {"CARVEMONTRIX_IMAGELIST3", 144, 24, 24, 6},
      {"CARVEMONTRIX_IMAGELIST4", 144, 24, 24, 6},
      {"CARVEMONTRIX_IMAGELIST5", 75, 15, 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedBitmap bitmap(c.name);
    ASSERT_NE(bitmap.handle, nullptr);
    DIBSECTION section{};
    // Only a DIB section fills the whole structure; for a device-dependent bitmap GetObjectA
    // returns the smaller size of a BITMAP and leaves the header with the bit depth zero.
    ASSERT_EQ(GetObjectA(bitmap.handle, sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, c.width);
    EXPECT_EQ(section.dsBm.bmHeight, c.height);
    EXPECT_EQ(section.dsBmih.biBitCount, c.bits);
    // Every image has magenta in its top left corner, and something drawn on it.
    const int size = c.height;
    for (int image = 0; image < c.images; ++image) {
      EXPECT_EQ(PixelOf(bitmap.handle, image * size, 0), kMagenta) << image;
      int drawn = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
          drawn += PixelOf(bitmap.handle, image * size + x, y) != kMagenta;
      }
      // At least 58 of the 576 pixels in a 24 x 24 image must be drawn, and 23 of the 225 in a 15
      // x 15 one.
      EXPECT_GT(drawn, size * size / 10) << image;
    }
  }
}

TEST(Resources, ToolbarLooksDifferOnlyInColour) {
  LoadedBitmap normal("CARVEMONTRIX_IMAGELIST2");
  LoadedBitmap hot("CARVEMONTRIX_IMAGELIST3");
  LoadedBitmap disabled("CARVEMONTRIX_IMAGELIST4");
  int drawn = 0, brighter = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 144; ++x) {
      COLORREF n = PixelOf(normal.handle, x, y);
      COLORREF h = PixelOf(hot.handle, x, y);
      COLORREF d = PixelOf(disabled.handle, x, y);
      // The same shapes: the ground is where it is in all three.
      ASSERT_EQ(n == kMagenta, h == kMagenta) << x << "," << y;
      ASSERT_EQ(n == kMagenta, d == kMagenta) << x << "," << y;
      // Ground pixels stop here: magenta is not grey, and counting them would dilute the share of
      // brighter pixels.
      if (n == kMagenta) continue;
      EXPECT_EQ(GetRValue(d), GetGValue(d));  // grey
      EXPECT_EQ(GetGValue(d), GetBValue(d));
      int sumNormal = GetRValue(n) + GetGValue(n) + GetBValue(n);
      int sumHot = GetRValue(h) + GetGValue(h) + GetBValue(h);
      EXPECT_GE(sumHot, sumNormal) << x << "," << y;
      ++drawn;
      brighter += sumHot > sumNormal;
    }
  }
  // The strict comparison also fails strips that are all ground, where it reads 0 > 0.
  EXPECT_GT(brighter, drawn / 2);  // white stays white; the colours are lifted
}

TEST(Resources, ProgramIconIs32By32In16Colours) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC group = FindResourceA(module, "MAINICON", MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
  ASSERT_NE(group, nullptr);
  const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(directory, nullptr);
  // The group begins with three WORDs, reserved, type and count, so the count is at offset 4 and
  // the first entry at 6.
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  ASSERT_EQ(count, 1);
  const BYTE* entry = directory + 6;  // width, height, colour count, reserved, planes, bits ...
  EXPECT_EQ(entry[0], 32);
  EXPECT_EQ(entry[1], 32);
  EXPECT_EQ(entry[2], 16);
  EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 4);

  // LoadIconA hands out a shared icon, which needs no DestroyIcon; the two bitmaps from
  // GetIconInfo are copies that the caller must delete.
  HICON icon = LoadIconA(module, "MAINICON");
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
}

TEST(Resources, ManifestAsksForCommonControlsSixAndVersionSaysWhoWeAre) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC manifest = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(manifest, nullptr);
  // Resource data need not end in a zero, so the length comes from SizeofResource.
  std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                   SizeofResource(module, manifest));
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);

  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  DWORD ignored = 0;
  // A size of 0 means no version information could be read, and the empty string then stops the
  // test. The buffer must outlive product and fixed, which point into it.
  std::string version(GetFileVersionInfoSizeA(path, &ignored), '\0');
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, static_cast<DWORD>(version.size()), version.data()));
  char* product = nullptr;
  UINT length = 0;
  // The block's name is its language and code page in hex: 0419 is Russian, 04E3 is 1251.
  ASSERT_TRUE(VerQueryValueA(version.data(), "\\StringFileInfo\\041904E3\\ProductName",
                             reinterpret_cast<void**>(&product), &length));
  EXPECT_STREQ(product, "Carvemontrix");
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueA(version.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // The project's version, as the programs' version header has it.
  constexpr int kVersion[] = {CARVEMONTRIX_VERSION_NUMBERS};
  // The high word holds the first number of the version and the low word the second; the remaining
  // two are not compared.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), kVersion[0]);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), kVersion[1]);
}

}  // namespace
}  // namespace carvemontrix::test
