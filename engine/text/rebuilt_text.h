// A text taken out of an EditBuffer as it is held, and a text rebuilt from it to put back.
//
// A cleaner that reads a large text where it stands (a web archive, mapped from its file) and
// replaces only some stretches of it takes the text out as a HeldText, with no copy, and puts
// back the list of parts the new text is made of: stretches of the held text, texts of its own,
// and texts produced only where they are read (a page's Base64 encoding, made a stretch at a
// time as the file is written). A buffer that cannot hold such parts builds the text whole.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/fs/file_system.h"

namespace carvemontrix {

// The whole text of a buffer: the string it was held in, or the mapping of the file it was
// loaded from.
struct HeldText {
  std::string owned;
  std::unique_ptr<FileMapping> mapping;  // the text when it is set

  std::string_view bytes() const { return mapping ? mapping->bytes() : std::string_view(owned); }
  // Bytes [from, to) will not be read again for a while: a mapping lets their pages go.
  void LetGo(std::size_t from, std::size_t to) const {
    if (mapping) mapping->LetGo(from, to);
  }
};

// Characters made only where they are read.
class ProducedText {
 public:
  virtual ~ProducedText() = default;
  virtual std::size_t size() const = 0;
  // Writes the characters [from, from + out.size()) into `out`.
  virtual void Produce(std::size_t from, std::span<char> out) const = 0;
  // False when no occurrence of `needle`, its letters in either case, can lie wholly inside the
  // text, so that a search need not make it to read it.
  virtual bool MayHold(std::string_view needle) const = 0;
};

// `length` bytes of the held text from `start` on.
struct HeldStretch {
  std::size_t start = 0;
  std::size_t length = 0;
};

using RebuiltPart = std::variant<HeldStretch, std::string, std::unique_ptr<ProducedText>>;

// The parts one after another in one string.
std::string BuildText(const HeldText& held, std::span<const RebuiltPart> parts);

}  // namespace carvemontrix
