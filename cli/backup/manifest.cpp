/*
 * Turns the record of one rewritten file into a line of JSON, and a whole manifest text back into
 * records. ManifestLine writes the members in a fixed order and gets the readable time from
 * UtcTime; ReadManifest cuts the text into lines and has EntryOf parse each one, so a damaged line
 * costs only itself. The keys are spelled out on both sides and must agree, or lines just written
 * come back as unreadable. No state is kept between calls.
 */
#include "cli/backup/manifest.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "cli/json/json_reader.h"
#include "cli/json/json_text.h"

namespace carvemontrix {
namespace {

// The comma goes in front, so the line must already hold a member; ManifestLine writes "action" by
// hand for that reason.
void AddString(std::string& line, std::string_view key, std::string_view value) {
  line += ", \"" + std::string(key) + "\": ";
  AppendJsonString(line, value);
}

template <typename Number>
void AddNumber(std::string& line, std::string_view key, Number value) {
  line += ", \"" + std::string(key) + "\": " + std::to_string(value);
}

const std::string* StringOf(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.Find(key);
  return value && value->type == JsonValue::Type::String ? &value->text : nullptr;
}

// Strings are taken as well as numbers because "mode" is written in quotes: "0644" read in base 8
// gives 420. The whole text must be used up, so "12x" or "1.5" fails, as does a value too large
// for the field's type.
template <typename Number>
bool NumberOf(const JsonValue& object, std::string_view key, Number& number, int base = 10) {
  const JsonValue* value = object.Find(key);
  const std::string* text = nullptr;
  if (value && (value->type == JsonValue::Type::Number || value->type == JsonValue::Type::String))
    text = &value->text;
  if (!text) return false;
  const auto [end, error] =
      std::from_chars(text->data(), text->data() + text->size(), number, base);
  return error == std::errc() && end == text->data() + text->size();
}

std::optional<ManifestEntry> EntryOf(std::string_view line) {
  const std::optional<JsonValue> object = ParseJson(line);
  if (!object || object->type != JsonValue::Type::Object) return std::nullopt;
  ManifestEntry entry;
  const std::pair<std::string_view, std::string*> strings[] = {
      {"action", &entry.action},
      {"run", &entry.run},
      {"run_started", &entry.runStarted},
      {"path", &entry.path},
      {"root", &entry.root},
      {"relative", &entry.relative},
      {"backup", &entry.backup},
      {"sha256_before", &entry.sha256Before},
      {"sha256_after", &entry.sha256After}};
  // One missing key, or one whose value is not a string, rejects the whole line, so an entry never
  // comes back with some of these fields unset.
  for (const auto& [key, field] : strings) {
    const std::string* value = StringOf(*object, key);
    if (!value) return std::nullopt;
    *field = *value;
  }
  if (!NumberOf(*object, "size_before", entry.sizeBefore) ||
      !NumberOf(*object, "size_after", entry.sizeAfter) ||
      !NumberOf(*object, "mode", entry.mode, 8) || !NumberOf(*object, "owner", entry.owner) ||
      !NumberOf(*object, "group", entry.group) || !NumberOf(*object, "mtime_ns", entry.modifiedNs))
    return std::nullopt;
  // Unlike the members above, the options may be absent; followLinks then stays false. Only a JSON
  // true sets it, not the string "true". "mtime" is not read at all, since "mtime_ns" carries the
  // same time.
  if (const JsonValue* options = object->Find("options")) {
    if (options->type == JsonValue::Type::Object) entry.options = JsonText(*options);
    if (const JsonValue* follow = options->Find("follow_links"))
      entry.followLinks = follow->type == JsonValue::Type::Boolean && follow->boolean;
  }
  return entry;
}

}  // namespace

std::string ManifestLine(const ManifestEntry& entry) {
  std::string line = "{\"action\": ";
  AppendJsonString(line, entry.action);
  AddString(line, "run", entry.run);
  AddString(line, "run_started", entry.runStarted);
  AddString(line, "path", entry.path);
  AddString(line, "root", entry.root);
  AddString(line, "relative", entry.relative);
  AddString(line, "backup", entry.backup);
  AddString(line, "sha256_before", entry.sha256Before);
  AddString(line, "sha256_after", entry.sha256After);
  AddNumber(line, "size_before", entry.sizeBefore);
  AddNumber(line, "size_after", entry.sizeAfter);
  char mode[16];
  // JSON numbers allow no leading zero, so the octal form travels as a string.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.mode & 07777));
  AddString(line, "mode", mode);
  AddNumber(line, "owner", entry.owner);
  AddNumber(line, "group", entry.group);
  AddString(line, "mtime", UtcTime(entry.modifiedNs));
  AddNumber(line, "mtime_ns", entry.modifiedNs);
  // The options go in unescaped, so they must already be valid JSON without a line break, or the
  // reader would see two broken lines.
  line += ", \"options\": " + (entry.options.empty() ? std::string("{}") : entry.options);
  return line + "}";
}

ManifestContents ReadManifest(std::string_view text) {
  ManifestContents contents;
  // Blank lines are skipped but still counted, so a reported number matches what an editor shows.
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a line break takes all that is left, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (std::optional<ManifestEntry> entry = EntryOf(line)) {
      contents.entries.push_back(std::move(*entry));
    } else {
      contents.unreadableLines.push_back(number);
    }
  }
  return contents;
}

std::string UtcTime(std::int64_t ns) {
  constexpr std::int64_t kBillion = 1000000000;
  constexpr std::int64_t kDay = 86400;
  std::int64_t seconds = ns / kBillion;
  std::int64_t fraction = ns % kBillion;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 ns gives second -1 and
  // fraction 999999999, printed as 1969-12-31T23:59:59.999999999Z.
  if (fraction < 0) {
    fraction += kBillion;
    --seconds;
  }
  std::int64_t days = seconds / kDay;
  std::int64_t inDay = seconds % kDay;
  if (inDay < 0) {
    inDay += kDay;
    --days;
  }
  // The civil date of a day count (the proleptic Gregorian calendar, eras of 400 years).
  const std::int64_t z = days + 719468;
  // Years are counted from 1 March here, which puts a leap day at the very end of its year. The
  // subtraction makes the division round down for days before the first era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // For 1970-01-01, dayOfYear is 306, which gives shifted month 10, day 1 and month 1; January and
  // February belong to the next calendar year, so 1969 becomes 1970 below.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%09lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(inDay / 3600),
                static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60),
                static_cast<long long>(fraction));
  return text;
}

}  // namespace carvemontrix
