#include "batch/path_rules.h"

#include "engine/text/text_search.h"

namespace carvemontrix {

std::string_view ExtensionOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string KnownExtensionsInProse() {
  std::string list;
  const std::size_t count = std::size(kKnownExtensions);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? " and " : ", ";
    list += kKnownExtensions[i].extension;
  }
  return list;
}

const KnownExtension* FindKnownExtension(std::string_view extension) {
  for (const KnownExtension& known : kKnownExtensions) {
    if (extension.size() == known.extension.size() &&
        EqualIgnoringCase(extension.data(), known.extension.data(), extension.size()))
      return &known;
  }
  return nullptr;
}

bool IsAcceptedExtension(std::string_view extension) {
  const KnownExtension* known = FindKnownExtension(extension);
  return known != nullptr && known->scannedAlways;
}

bool IsWebArchiveExtension(std::string_view extension) {
  const KnownExtension* known = FindKnownExtension(extension);
  return known != nullptr && known->kind == FileKind::WebArchive;
}

}  // namespace carvemontrix
