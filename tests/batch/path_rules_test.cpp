// The path rules: a file's extension from its own name, the table of known extensions that
// both the scan and the choice of cleaner read.
#include "batch/path_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/clean_file.h"
#include "engine/archive/web_archive_cleaner.h"

namespace carvemontrix::test {
namespace {

// Checks how a path is sorted by its extension: which part of the path the extension is read from,
// whether the scan accepts it, and which cleaner the file then gets. The tables hold paths built
// with the platform's own separator, so one row serves both systems, while the slashes on which
// they differ get a test for each. The last test walks the shared table of known extensions and
// holds the scan's answer and the choice of cleaner against it, so that neither can drift from the
// table unseen.
const std::string S(1, kPathSeparator);

// Only a to z are raised, by 32 in ASCII: 'h' is 104 and becomes 72, 'H'. Dots and digits stay,
// and no locale takes part.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper;
}

TEST(PathRules, ExtensionIsTakenFromTheFilesOwnName) {
  // The dot is looked for behind the last separator, so the one in "pages.v2" gives "index" no
  // extension. A name that begins with its dot is all extension, and a dot at the end is an
  // extension of one character.
  const struct {
    std::string path;
    std::string extension;
  } cases[] = {
      {"index.html", ".html"},
      {"site" + S + "index.HTM", ".HTM"},
      {"archive.tar.mht", ".mht"},
      {"example.com" + S + "readme", ""},
      {"example.com" + S + "pages.v2" + S + "index", ""},
      {"site" + S + ".htm", ".htm"},
      {"name.", "."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
}

TEST(PathRules, ScanAcceptsSixExtensionsIgnoringCase) {
  // The dot belongs to the extension, and the match is of the whole text: "htm" and ".mht " with
  // its space are both refused.
  for (const char* accepted :
       {".htm", ".html", ".dhtml", ".shtml", ".phtml", ".mht", ".PHTML", ".Mht", ".HtMl"})
    EXPECT_TRUE(IsAcceptedExtension(accepted)) << accepted;
  for (const char* refused :
       {"", ".", ".shtm", ".dhtm", ".txt", ".mhtml", ".htmx", "htm", ".ht", ".mht "})
    EXPECT_FALSE(IsAcceptedExtension(refused)) << refused;
}

// ".mhtml" is an archive here although the scan above refuses it: being found by a scan and being
// cleaned as an archive are two separate questions.
TEST(PathRules, WebArchivesAreMhtAndMhtmlIgnoringCase) {
  for (const char* archive : {".mht", ".MHT", ".mhtml", ".MHTml"})
    EXPECT_TRUE(IsWebArchiveExtension(archive)) << archive;
  for (const char* other : {"", ".htm", ".html", ".mh", ".mhtm", ".mhtmlx", "mht"})
    EXPECT_FALSE(IsWebArchiveExtension(other)) << other;
}

#ifndef _WIN32
TEST(PathRules, BackslashIsPartOfAPosixName) {
  // The whole text is one name on this side, so the extension runs from its only dot to the end,
  // backslash included.
  EXPECT_EQ(ExtensionOf("odd.dir\\name"), ".dir\\name");
}
#else
// The last separator here is the forward slash, which leaves "index"; the dot in "site.v2" is part
// of a folder.
TEST(PathRules, BothSlashesSeparateOnWindows) { EXPECT_EQ(ExtensionOf("C:\\site.v2/index"), ""); }
#endif

TEST(PathRules, EveryKnownExtensionChoosesTheCleanerOfItsKind) {
  for (const KnownExtension& known : kKnownExtensions) {
    // Each extension is tried as the table spells it and in capitals, since letter case must
    // change neither answer.
    for (const std::string& name :
         {"page" + std::string(known.extension), "PAGE" + Upper(known.extension)}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(IsWebArchiveExtension(ExtensionOf(name)), known.kind == FileKind::WebArchive);
      // CleanerFor hands back the cleaning function itself, so the choice is checked by comparing
      // functions, and no file has to be cleaned for it.
      EXPECT_EQ(CleanerFor(name) == CleanWebArchive, known.kind == FileKind::WebArchive);
      // An extension may be known without being scanned for; scannedAlways carries that
      // difference.
      EXPECT_EQ(IsAcceptedExtension(ExtensionOf(name)), known.scannedAlways);
    }
  }
  // A file of any other name gets the page cleaner, which hands on one that holds an archive.
  for (const char* other : {"readme", "notes.txt", "page.mhtm", "page.htmx"})
    EXPECT_TRUE(CleanerFor(other) == CleanPageOrArchive) << other;
}

}  // namespace
}  // namespace carvemontrix::test
