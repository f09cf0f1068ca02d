// The manifest's lines: what is written is read back, paths as the bytes they were, and a line
// cut short is counted, not taken.
#include "cli/backup/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/json/json_reader.h"

namespace carvemontrix {
namespace {

// Checks that a manifest entry survives being written as one line of JSON and read again, and that
// damage to one line costs no other line. Sample fills an entry with awkward values, ManifestLine
// turns it into text, and ReadManifest gives back the entries along with the numbers of the lines
// it could not use. The last two tests take the pieces beneath this: how nanoseconds become a UTC
// time, and what the small JSON reader accepts or refuses.
ManifestEntry Sample() {
  ManifestEntry entry;
  entry.action = "clean";
  entry.run = "20261222T103654Z-3f9a1c";
  entry.runStarted = "2026-12-22T10:36:54.000000001Z";
  entry.path = "site/\xcf\xf0\xe8/caf\xc3\xa9 \"x\".html";  // code page 1251, UTF-8, a quote
  entry.root = "/var/www/site";
  entry.relative = "\xcf\xf0\xe8/caf\xc3\xa9 \"x\".html";
  entry.backup = entry.run + "/var/www/site/" + entry.relative;
  entry.sha256Before = std::string(64, 'a');
  entry.sha256After = std::string(64, 'b');
  entry.sizeBefore = 584;
  entry.sizeAfter = 375;
  entry.mode = 0640;
  entry.owner = 33;
  entry.group = 4294967294u;
  entry.modifiedNs = 1577934245123456789;
  entry.options = R"({"iframes": true, "follow_links": true})";
  return entry;
}

TEST(Manifest, ALineIsReadBackAsItWasWritten) {
  const ManifestEntry written = Sample();
  const std::string line = ManifestLine(written);
  // An entry must stay on one line, since the reader splits the file at line ends.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The line comes without its own line end, so the caller has to add it.
  const ManifestContents read = ReadManifest(line + "\n");
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.unreadableLines, std::vector<std::size_t>{});
  const ManifestEntry& entry = read.entries[0];
  EXPECT_EQ(entry.action, written.action);
  EXPECT_EQ(entry.run, written.run);
  EXPECT_EQ(entry.runStarted, written.runStarted);
  EXPECT_EQ(entry.path, written.path);
  EXPECT_EQ(entry.relative, written.relative);
  EXPECT_EQ(entry.backup, written.backup);
  EXPECT_EQ(entry.sha256Before, written.sha256Before);
  EXPECT_EQ(entry.sha256After, written.sha256After);
  EXPECT_EQ(entry.sizeBefore, written.sizeBefore);
  EXPECT_EQ(entry.sizeAfter, written.sizeAfter);
  EXPECT_EQ(entry.mode, written.mode);
  EXPECT_EQ(entry.owner, written.owner);
  EXPECT_EQ(entry.group, written.group);
  // The time is written as text to the nanosecond and must come back as the same count: 1577934245
  // seconds is 2020-01-02T03:04:05, and 123456789 is the fraction behind it.
  EXPECT_EQ(entry.modifiedNs, written.modifiedNs);
  // The sample never sets followLinks; it is read out of "follow_links" in the options text.
  EXPECT_TRUE(entry.followLinks);
  // The mode is written in octal as a string, with the leading zero a JSON number could not have.
  EXPECT_NE(line.find(R"("mode": "0640")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("mtime": "2020-01-02T03:04:05.123456789Z")"), std::string::npos) << line;
}

TEST(Manifest, ALineCutShortOrForeignIsNamedAndTheOthersTaken) {
  const std::string line = ManifestLine(Sample());
  // Six lines: a whole one, half of one, an empty one, an object with all but its action left out,
  // an array, and a whole one with no line end behind it.
  const ManifestContents read =
      ReadManifest(line + "\n" + line.substr(0, line.size() / 2) + "\n\n" +
                   R"({"action": "clean"})" + "\n" + "[1]\n" + line);
  EXPECT_EQ(read.entries.size(), 2u);
  // Numbers count from 1 and include the empty third line, which is passed over without being
  // reported.
  EXPECT_EQ(read.unreadableLines, (std::vector<std::size_t>{2, 4, 5}));
}

TEST(Manifest, TimesAreWrittenInUtc) {
  // One nanosecond before 1970 must round down to second -1 with 999999999 left over; plain
  // division toward zero would give second 0 and a negative fraction. The year 2000 row holds a
  // leap day.
  const struct {
    std::int64_t ns;
    std::string text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000000000Z"},
      {951782400LL * 1000000000, "2000-02-29T00:00:00.000000000Z"},
      {-1, "1969-12-31T23:59:59.999999999Z"},
      {4102444799LL * 1000000000, "2099-12-31T23:59:59.000000000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtcTime(c.ns), c.text);
}

TEST(JsonReader, ReadsWhatItMustAndRefusesTheRest) {
  const std::optional<JsonValue> value = ParseJson(
      R"( {"a": "x\u00e9\udce9\u0416\ud83d\ude00\n", "b": -12, "c": {"d": false}, "e": null} )");
  ASSERT_TRUE(value);
  // A character is UTF-8; a lone \udcXX is the byte XX that was not UTF-8 when written.
  EXPECT_EQ(value->Find("a")->text, "x\xc3\xa9\xe9\xd0\x96\xf0\x9f\x98\x80\n");
  // A number keeps the text it was written in, so converting it, and minding its range, is left to
  // the caller.
  EXPECT_EQ(value->Find("b")->text, "-12");
  EXPECT_EQ(value->Find("c")->Find("d")->type, JsonValue::Type::Boolean);
  EXPECT_EQ(value->Find("e")->type, JsonValue::Type::Null);
  EXPECT_EQ(value->Find("f"), nullptr);
  // Among these are texts that go on behind the closing brace, an unknown escape, a first half of
  // a surrogate pair with no second, a root that is no object, and a bare control character.
  for (const char* bad : {"", "{", R"({"a": })", R"({"a": "b"} x)", R"({"a": "\q"})",
                          R"({"a": "\ud83d"})", "[1]", "{\"a\": \"\x01\"}"})
    EXPECT_FALSE(ParseJson(bad)) << bad;
  // The hundred braces are all closed again, so the text is well formed and only its depth can be
  // the reason to refuse it.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "{\"a\": ";
  EXPECT_FALSE(ParseJson(deep + "1" + std::string(100, '}')));
}

}  // namespace
}  // namespace carvemontrix
