// Room for a large text in memory, and its fresh pages made ready ahead of the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace carvemontrix {

// Reserves room in `text` for `capacity` bytes and asks for the memory not touched yet in huge
// pages where the system gives them: a first touch then costs one fault for every 2 MiB instead
// of every 4 KiB, which for a text of a hundred megabytes is a tenth of the whole cleaning. Only
// from byte `hugeFrom` on: a writer that lets go of its source as it goes takes its first pages
// a few at a time, not 2 MiB before it has given back as much.
void ReserveLargeText(std::string& text, std::size_t capacity, std::size_t hugeFrom = 0);

// Has the kernel give fresh memory its pages, a few stretches ahead of what writes it from the
// start on, on other processors: clearing fresh pages on their first touch is most of the time
// a large copy or decoding takes (on a virtual machine whose host takes back freed memory, by
// far the most), and the clearing of different stretches runs side by side. Never more than a
// few stretches ahead, so that a source let go as it is read and what is written from it are
// not held whole at once. Where the system cannot populate ahead (before Linux 5.14), or the
// memory is small, the writer touches its pages itself.
class PagesAhead {
 public:
  // For the `size` bytes at `memory`, none past the first `upTo` made ready before the writer
  // says how far it is with Written.
  PagesAhead(char* memory, std::size_t size, std::size_t upTo = SIZE_MAX);
  ~PagesAhead();
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  // The first `bytes` bytes have been written, and no pages past the first `upTo` are to be made
  // ready yet: a writer that lets go of its source as it goes holds no more than the source did.
  void Written(std::size_t bytes, std::size_t upTo = SIZE_MAX);

 private:
  class Workers;
  std::unique_ptr<Workers> workers_;  // null where nothing is made ready ahead
};

}  // namespace carvemontrix
