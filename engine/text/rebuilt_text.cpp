#include "engine/text/rebuilt_text.h"

#include <type_traits>

namespace carvemontrix {

std::string BuildText(const HeldText& held, std::span<const RebuiltPart> parts) {
  const std::string_view bytes = held.bytes();
  std::size_t total = 0;
  for (const RebuiltPart& part : parts)
    total += std::visit(
        [](const auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, HeldStretch>)
            return kind.length;
          else if constexpr (std::is_same_v<Kind, std::string>)
            return kind.size();
          else
            return kind->size();
        },
        part);
  std::string text;
  text.reserve(total);
  for (const RebuiltPart& part : parts) {
    if (const auto* stretch = std::get_if<HeldStretch>(&part)) {
      text.append(bytes.substr(stretch->start, stretch->length));
    } else if (const auto* own = std::get_if<std::string>(&part)) {
      text += *own;
    } else {
      const ProducedText& produced = *std::get<std::unique_ptr<ProducedText>>(part);
      const std::size_t at = text.size();
      text.resize(at + produced.size());
      produced.Produce(0, std::span<char>(text).subspan(at));
    }
  }
  return text;
}

}  // namespace carvemontrix
