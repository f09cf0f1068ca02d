// JsonValue: reads back the JSON lines this program writes (the manifest's), so the reader
// knows objects, strings, numbers, true, false and null; an array is refused.
//
// A string's \u00XX for XX from 80 to FF gives the byte XX, as AppendJsonString writes a byte
// that is not UTF-8, so a path comes back as the bytes it was; any other \uXXXX is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace carvemontrix {

struct JsonValue {
  enum class Type { Null, Boolean, Number, String, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // a string's bytes, or a number as written
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in order

  // The member `key` of an object; none when there is no such member.
  const JsonValue* Find(std::string_view key) const;
};

// The value that is the whole of `text` (blanks around it allowed); none when it is not one.
std::optional<JsonValue> ParseJson(std::string_view text);

// The value written again as JSON text, as this program writes JSON.
std::string JsonText(const JsonValue& value);

}  // namespace carvemontrix
