// JSON text for the machine-readable report.
//
// Paths and messages are bytes in whatever encoding the system uses, not necessarily UTF-8. A
// valid UTF-8 sequence is copied as it stands; every other byte at or above 0x80 becomes
// \u00XX of that byte, so the output is always valid JSON and a Latin or code-page name stays
// recognisable. Control characters and DEL are escaped.
#pragma once

#include <string>
#include <string_view>

namespace carvemontrix {

// Appends `bytes` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace carvemontrix
