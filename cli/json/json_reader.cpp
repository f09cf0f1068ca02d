/*
 * Parses one JSON value by recursive descent and writes such a value back as text. Reader moves a
 * single position, at_, forward over the text; Value picks the rule from the first character, and
 * Object calls Value again for its members. A rule that fails ends the whole parse, so a
 * half-filled value never leaves Whole. JsonText goes the other way and leaves quoting to
 * AppendJsonString, whose escapes for bytes outside UTF-8 are turned back into those bytes by
 * String.
 */
#include "cli/json/json_reader.h"

#include "cli/json/json_text.h"

namespace carvemontrix {
namespace {

// Deep enough for any line we write; a deeper text is refused rather than overflowing the stack.
constexpr int kDeepest = 16;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Whole() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    Blanks();
    // Anything left over refuses the text: "truex" matches Word("true") and fails here on the x.
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    Blanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    // The depth counts the objects around this one, so 16 nested objects are read and a
    // seventeenth is refused.
    if (c == '{') return depth < kDeepest && Object(value, depth);
    if (c == '"') {
      value.type = JsonValue::Type::String;
      return String(value.text);
    }
    if (Word("true") || Word("false")) {
      value.type = JsonValue::Type::Boolean;
      // c was read before Word moved at_, so it still tells which word matched.
      value.boolean = c == 't';
      return true;
    }
    if (Word("null")) return true;
    // An array's bracket also ends up here and is refused, as Number finds no character it can
    // take.
    return Number(value);
  }

  bool Object(JsonValue& value, int depth) {
    value.type = JsonValue::Type::Object;
    ++at_;
    if (Take('}')) return true;
    // A comma must be followed by another quoted key, so {"a": 1,} is refused. Members with the
    // same key are all kept, in order.
    do {
      std::pair<std::string, JsonValue> member;
      Blanks();
      if (at_ >= text_.size() || text_[at_] != '"' || !String(member.first) || !Take(':') ||
          !Value(member.second, depth + 1))
        return false;
      value.members.push_back(std::move(member));
    } while (Take(','));
    return Take('}');
  }

  bool Number(JsonValue& value) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() &&
           ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.' || text_[at_] == 'e' ||
            text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-'))
      ++at_;
    if (at_ == digits) return false;
    value.type = JsonValue::Type::Number;
    // Kept as written, so no digit of a long number is lost to a conversion.
    value.text = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool Hex4(unsigned& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // Expects a code of at least 0x80; String appends smaller ones as a single byte. 0xE9, for
  // example, gives C3 A9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
  }

  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Where char is signed, bytes from 0x80 up are negative and would pass for control
      // characters without the cast.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      switch (const char escaped = text_[at_++]) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xDC80 && code < 0xDD00) {
            out += static_cast<char>(code & 0xFF);  // a byte that is not UTF-8, as written
          } else if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
          } else {
            AppendUtf8(out, code);
          }
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// The first of several members with the same key wins. The pointer leads into members, so it holds
// only while that vector is left unchanged.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Reader(text).Whole(); }

std::string JsonText(const JsonValue& value) {
  switch (value.type) {
    case JsonValue::Type::Null:
      return "null";
    case JsonValue::Type::Boolean:
      return value.boolean ? "true" : "false";
    case JsonValue::Type::Number:
      return value.text;  // as read, and the reader took only a number
    case JsonValue::Type::String: {
      std::string text;
      AppendJsonString(text, value.text);
      return text;
    }
    case JsonValue::Type::Object: {
      std::string text = "{";
      for (const auto& [key, member] : value.members) {
        // A size above 1 means a member already follows the brace.
        if (text.size() > 1) text += ", ";
        AppendJsonString(text, key);
        text += ": " + JsonText(member);
      }
      return text + "}";
    }
  }
  return "null";
}

}  // namespace carvemontrix
