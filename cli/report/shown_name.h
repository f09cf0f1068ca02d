// ShownName: a path or message as the readable report shows it, on a terminal an attacker
// chose the names for.
//
// Bytes that a terminal would obey or that would forge a line (control bytes, DEL), bytes that
// are not UTF-8, and code points that move or hide text (C1 controls, bidirectional marks,
// line and paragraph separators) cannot be shown as they are. A text that holds any of them,
// or that begins with a double quote, is shown between double quotes with C escapes: \a \b \t
// \n \v \f \r, \\ and \" for themselves, and \xHH (always two hex digits) for every other
// such byte. Any other text is shown as it stands. So a shown text that begins with a quote
// is quoted, one that does not is the bytes themselves, and each stands for one byte string.
// The exact bytes are in --json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace carvemontrix {

std::string ShownName(std::string_view bytes);

// A word of a command the report shows for the user to run (an undo command, say), as a POSIX
// shell reads it back: as it stands when it holds only letters, digits and "_-./:=@%+,";
// otherwise between single quotes; and a word holding a byte ShownName would escape as
// $'...' with the same C escapes, which bash, zsh and ksh read, so that no terminal obeys it.
std::string ShellWord(std::string_view bytes);

// A page's own text (a fragment and what stands around it) as the readable report shows it,
// among other text and never quoted: every byte ShownName would escape is escaped the same way,
// and a backslash always is, so the shown text stands for one byte string and holds nothing a
// terminal obeys. A keep-list reads it back (UnescapedText).
std::string ShownText(std::string_view bytes);

// The bytes a text shown by ShownText stands for; none when a backslash begins no escape of
// its.
std::optional<std::string> UnescapedText(std::string_view shown);

}  // namespace carvemontrix
