// Which look of the system the toolbar takes: from Windows XP (NT 5.1) on it wraps its buttons
// and is drawn transparent over its frame, as the visual styles expect.
#pragma once

namespace carvemontrix::ui {

constexpr bool HasXpLook(unsigned long majorVersion, unsigned long minorVersion) {
  return majorVersion > 5 || (majorVersion == 5 && minorVersion >= 1);
}

}  // namespace carvemontrix::ui
