// Fragment removal: the two passes that strip injected code from the text in an EditBuffer.
//
// RemoveRanges deletes every range from an opening text to the first closing text after it (or
// every occurrence of the opening alone when there is no closing); RemoveScriptBlocks deletes
// every "<script" block up to the "</script>" that balances the openings nested inside it. Both
// find fragments by case-insensitive search and know nothing else of HTML.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "engine/cleaning.h"
#include "engine/edit_buffer.h"

namespace carvemontrix {

inline constexpr std::string_view kIframeOpening = "<iframe";
inline constexpr std::string_view kIframeClosing = "</iframe>";
inline constexpr std::string_view kNoscriptOpening = "<noscript";
inline constexpr std::string_view kNoscriptClosing = "</noscript>";
inline constexpr std::string_view kHttp = "http://";
inline constexpr std::string_view kScriptOpening = "<script";
inline constexpr std::string_view kScriptClosing = "</script>";

// Told of each fragment just before it is deleted.
using RemovalCallback = std::function<void(Position start, Position length)>;

// What a pass tells and asks of each fragment it finds; either may be left empty.
struct RemovalHooks {
  RemovalCallback removing;
  // Asked before the deletion: true keeps the fragment as it stands, and the search goes on
  // behind it, so a kept fragment is looked at once and the pass stays linear.
  std::function<bool(Position start, Position length)> keeping;
  std::size_t kept = 0;  // the fragments kept so far
};

// Returns the number of fragments removed.
std::size_t RemoveRanges(EditBuffer& buffer, std::string_view opening, std::string_view closing,
                         RemovalHooks* hooks = nullptr);
std::size_t RemoveScriptBlocks(EditBuffer& buffer, RemovalHooks* hooks = nullptr);

// Tells the buffer which texts the chosen passes look for from the text's start, with
// `alsoSought` (when not empty) among them, so that one read of the text can serve them all.
void ExpectChosenOpenings(const CleaningContext& context, std::string_view alsoSought = {});

// Tells the context's observer and keeper that the buffer now holds `text`.
void TellTextBegins(const CleaningContext& context, CleanedText text);

// Removes every fragment of one kind with its pass, as the cleaners do: counts them in the
// context's outcome, tells its observer of each and leaves those its keeper keeps.
void RemoveFragmentsOf(FragmentKind kind, const CleaningContext& context);

}  // namespace carvemontrix
