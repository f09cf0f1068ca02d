// The toolbar's look by system version: XP (NT 5.1) and later wrap and draw transparent.
#include "ui/windows_version.h"

#include <gtest/gtest.h>

namespace carvemontrix::ui {
namespace {

TEST(HasXpLook, FromNtFivePointOneOn) {
  const struct {
    unsigned long major, minor;
    bool xpLook;
  } cases[] = {
      {4, 0, false},   // NT 4
      {4, 90, false},  // Me
      {5, 0, false},   // 2000
      {5, 1, true},    // XP
      {5, 2, true},    // Server 2003
      {6, 0, true},    // Vista
      {6, 1, true},    // 7
      {10, 0, true},   // 10 and 11
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasXpLook(c.major, c.minor), c.xpLook) << c.major << "." << c.minor;
}

}  // namespace
}  // namespace carvemontrix::ui
