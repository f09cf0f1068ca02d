// CleanHtmlPage: cleans an HTML page in place in the EditBuffer.
//
// Tests for the cleaned marker, strips the chosen fragments (iframes, then scripts and noscript
// blocks, then every "http://"), moves the progress bar through 25, 60 and 100, and appends the
// marker right after the last character.
#pragma once

#include "engine/cleaning.h"

namespace carvemontrix {

void CleanHtmlPage(const CleaningContext& context);

}  // namespace carvemontrix
