// The texts GetOpenFileNameA takes and gives, in the forms the rest of the program uses.
//
// The program writes a filter as "description|patterns" and reads a multiple choice as the
// folder followed by the picked names, each piece separated from the next by a CR; the dialog
// wants and gives zero-separated lists ended by an empty string.
#pragma once

#include <string>
#include <string_view>

namespace carvemontrix::ui {

// "HTML|*.htm" becomes "HTML\0*.htm\0"; the terminating zero of the string ends the list.
std::string OpenDialogFilter(std::string_view filter);

// What the dialog left in its buffer, `size` characters long: "path\0\0" gives "path";
// "folder\0a.htm\0b.htm\0\0" gives "folder\ra.htm\rb.htm".
std::string OpenDialogAnswer(const char* buffer, std::size_t size);

}  // namespace carvemontrix::ui
