// Fragment removal: the passes that strip injected code from the text in an EditBuffer.
//
// RemoveElements deletes every iframe, script or noscript element as a browser reads the page
// (engine/markup_scanner.h): from its start tag through the end tag that ends it, or through the
// text's end when none does. RemoveOccurrences deletes every occurrence of a text ("http://"),
// found by case-insensitive search, wherever it stands.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/cleaning.h"
#include "engine/markup_scanner.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix {

inline constexpr std::string_view kHttp = "http://";

// A pass asks its progress sink whether to stop at its start and every so many fragments after.
inline constexpr std::size_t kFragmentsBetweenStopChecks = 1024;

// What a pass removed and what the listeners' keeper kept, of each kind.
struct ElementRemoval {
  FragmentCounts removed;
  FragmentCounts kept;
  bool stopped = false;  // ended where it stood at the progress sink's word
};

// Removes every element of the chosen kinds, in the order they stand, but those the listeners'
// keeper keeps: a kept fragment stays as it stands, and the search goes on behind it, so it is
// looked at once and the pass stays linear. `progress` (when given) is asked at the start and
// every kFragmentsBetweenStopChecks fragments whether to stop (ProgressIndicator::StopRequested);
// true ends the pass where it stands.
//
// A script whose text holds further "<script" openings ends, as it always has, at the
// "</script>" that balances them by count, where the text between the end a browser sees and
// that closing is nothing but text, scripts and stray "</script>" end tags. A fragment that
// begins right behind a "<" is followed by a search from that "<", which now stands before the
// text behind the fragment.
ElementRemoval RemoveElements(EditBuffer& buffer, ElementKinds kinds,
                              const FragmentListeners& listeners = {},
                              ProgressIndicator* progress = nullptr);

struct HttpRemoval {
  std::size_t removed = 0;
  std::size_t kept = 0;
  // A removal joined the text either side of it into markup it was not before: a tag's name,
  // the end of a comment, the start of a tag or of an end tag. Elements may stand there now.
  bool joinedMarkup = false;
  bool stopped = false;  // ended where it stood at the progress sink's word
};

// Removes every "http://", letters in any case, but those the listeners' keeper keeps; stops as
// RemoveElements does.
HttpRemoval RemoveHttpTexts(EditBuffer& buffer, const FragmentListeners& listeners = {},
                            ProgressIndicator* progress = nullptr);

// Tells the buffer which texts the chosen passes search for from the text's start, with
// `alsoSought` (when not empty) among them, so that one read of the text can serve them all.
void ExpectChosenSearches(const CleaningContext& context, std::string_view alsoSought = {});

// Tells the context's listeners that the buffer now holds `text`.
void TellTextBegins(const CleaningContext& context, CleanedText text);

// The passes as the cleaners run them: each counts what it removes in the context's outcome,
// tells the context's listeners of each fragment and leaves those their keeper keeps.
//
// The elements the options choose: iframes, and scripts with noscripts.
void RemoveChosenElements(const CleaningContext& context);
// Every "http://", when the options choose it; with `elementsAgain`, the chosen elements once
// more where a removal joined text into markup (HttpRemoval::joinedMarkup), since that may have
// made one: a page's text, not the rebuilt archive around it.
void RemoveChosenHttpTexts(const CleaningContext& context, bool elementsAgain);

}  // namespace carvemontrix
