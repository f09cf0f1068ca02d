// Fragment removal: the passes that strip injected code from the text in an EditBuffer.
//
// RemoveElements deletes every iframe, script or noscript element as a browser reads the page
// (engine/markup_scanner.h): from its start tag through the end tag that ends it, or through the
// text's end when none does. RemoveOccurrences deletes every occurrence of a text ("http://"),
// found by case-insensitive search, wherever it stands.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "engine/cleaning.h"
#include "engine/edit_buffer.h"
#include "engine/markup_scanner.h"

namespace carvemontrix {

inline constexpr std::string_view kHttp = "http://";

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

// Each returns the number of fragments removed.
//
// A script whose text holds further "<script" openings ends, as it always has, at the
// "</script>" that balances them by count, where the text between the end a browser sees and
// that closing is nothing but text, scripts and stray "</script>" end tags. A fragment that
// begins right behind a "<" is followed by a search from that "<", which now stands before the
// text behind the fragment.
std::size_t RemoveElements(EditBuffer& buffer, ElementKind kind, RemovalHooks* hooks = nullptr);
std::size_t RemoveOccurrences(EditBuffer& buffer, std::string_view text,
                              RemovalHooks* hooks = nullptr);

// Tells the buffer which texts the chosen passes search for from the text's start, with
// `alsoSought` (when not empty) among them, so that one read of the text can serve them all.
void ExpectChosenSearches(const CleaningContext& context, std::string_view alsoSought = {});

// Tells the context's observer and keeper that the buffer now holds `text`.
void TellTextBegins(const CleaningContext& context, CleanedText text);

// Removes every fragment of one kind with its pass, as the cleaners do: counts them in the
// context's outcome, tells its observer of each and leaves those its keeper keeps.
void RemoveFragmentsOf(FragmentKind kind, const CleaningContext& context);

}  // namespace carvemontrix
