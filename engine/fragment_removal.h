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
#include "engine/markup_scanner.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix {

inline constexpr std::string_view kHttp = "http://";

// What a pass tells and asks of each fragment it finds; either may be left empty.
struct RemovalHooks {
  // Told of each fragment just before it is deleted.
  std::function<void(FragmentKind kind, Position start, Position length)> removing;
  // Asked before the deletion: true keeps the fragment as it stands, and the search goes on
  // behind it, so a kept fragment is looked at once and the pass stays linear.
  std::function<bool(FragmentKind kind, Position start, Position length)> keeping;
  FragmentCounts kept;  // the fragments kept so far
  // Asked before a pass and every kFragmentsBetweenStopChecks fragments: true ends the pass
  // where it stands.
  std::function<bool()> stopping;
};

inline constexpr std::size_t kFragmentsBetweenStopChecks = 1024;

// Removes every element of the chosen kinds, in the order they stand; returns how many of each.
//
// A script whose text holds further "<script" openings ends, as it always has, at the
// "</script>" that balances them by count, where the text between the end a browser sees and
// that closing is nothing but text, scripts and stray "</script>" end tags. A fragment that
// begins right behind a "<" is followed by a search from that "<", which now stands before the
// text behind the fragment.
FragmentCounts RemoveElements(EditBuffer& buffer, ElementKinds kinds,
                              RemovalHooks* hooks = nullptr);

struct HttpRemoval {
  std::size_t removed = 0;
  // A removal joined the text either side of it into markup it was not before: a tag's name,
  // the end of a comment, the start of a tag or of an end tag. Elements may stand there now.
  bool joinedMarkup = false;
};

// Removes every "http://", letters in any case.
HttpRemoval RemoveHttpTexts(EditBuffer& buffer, RemovalHooks* hooks = nullptr);

// Tells the buffer which texts the chosen passes search for from the text's start, with
// `alsoSought` (when not empty) among them, so that one read of the text can serve them all.
void ExpectChosenSearches(const CleaningContext& context, std::string_view alsoSought = {});

// Tells the context's observer and keeper that the buffer now holds `text`.
void TellTextBegins(const CleaningContext& context, CleanedText text);

// The passes as the cleaners run them: each counts what it removes in the context's outcome,
// tells its observer of each fragment and leaves those its keeper keeps.
//
// The elements the options choose: iframes, and scripts with noscripts.
void RemoveChosenElements(const CleaningContext& context);
// Every "http://", when the options choose it; with `elementsAgain`, the chosen elements once
// more where a removal joined text into markup (HttpRemoval::joinedMarkup), since that may have
// made one: a page's text, not the rebuilt archive around it.
void RemoveChosenHttpTexts(const CleaningContext& context, bool elementsAgain);

}  // namespace carvemontrix
