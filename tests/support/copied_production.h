// A ProducedText that makes a text it holds: a buffer must read, search, edit and save it as
// if that text had been put in. It counts the characters it is asked for, so that a test can
// tell that a search left it unread.
#pragma once

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/rebuilt_text.h"

namespace carvemontrix::test {

class CopiedProduction final : public ProducedText {
 public:
  explicit CopiedProduction(std::string text, std::size_t* made = nullptr)
      : text_(std::move(text)), made_(made) {}

  std::size_t size() const override { return text_.size(); }
  void Produce(std::size_t from, std::span<char> out) const override {
    std::memcpy(out.data(), text_.data() + from, out.size());
    if (made_) *made_ += out.size();
  }
  // Truthfully: false only for a needle with a character that the text holds in neither case.
  bool MayHold(std::string_view needle) const override {
    for (char c : needle) {
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      if (text_.find(lower) == std::string::npos && text_.find(upper) == std::string::npos)
        return false;
    }
    return true;
  }

 private:
  std::string text_;
  std::size_t* made_;
};

inline RebuiltPart Produced(std::string text, std::size_t* made = nullptr) {
  return std::unique_ptr<ProducedText>(new CopiedProduction(std::move(text), made));
}

}  // namespace carvemontrix::test
