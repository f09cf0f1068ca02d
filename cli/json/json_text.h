// JSON text for the machine-readable report.
//
// Paths and messages are bytes in whatever encoding the system uses, not necessarily UTF-8. A
// valid UTF-8 sequence is copied as it stands; every other byte XX at or above 0x80 becomes
// \udcXX, a lone low surrogate (U+DC80 to U+DCFF), as Python's "surrogateescape" writes it.
// No UTF-8 text holds a surrogate, so the string stands for exactly one byte string: the byte
// 0xFF is "\udcff", while the character U+00FF (bytes C3 BF) is written as it stands.
// Control characters and DEL are escaped as \u00XX, the code points they are.
#pragma once

#include <string>
#include <string_view>

namespace carvemontrix {

// The length of the valid UTF-8 sequence at the start of `bytes`, whose first byte is >= 0x80,
// and the code point it encodes; 0 when it is not one (no overlong forms, no surrogates,
// nothing above U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view bytes, char32_t& codePoint);

// Appends `bytes` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace carvemontrix
