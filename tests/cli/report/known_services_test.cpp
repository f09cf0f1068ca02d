// The list of well-known services: hosts matched by whole labels, lookalikes told apart, and
// the shipped list, which the census reads at run time, a list of well-formed hosts that a
// fresh build finds where the program looks.
#include "cli/report/known_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace carvemontrix {
namespace {

// Parses small lists and checks which hosts they match, which they call lookalikes, and which
// lines they refuse. This helper records a failure and goes on with an empty list when its text
// does not parse. Further tests pin the rules for a well-formed host and the path worked out from
// the program's own. Where CARVEMONTRIX_SOURCE_DIR is defined, the list in the source tree is
// checked entry by entry and compared with the copy a build installs.
KnownServices List(std::string_view text) {
  std::string error;
  std::optional<KnownServices> list = KnownServices::Parse(text, error);
  EXPECT_TRUE(list) << error;
  return list ? *list : KnownServices();
}

TEST(KnownServices, TellsAHostFromItsLookalikes) {
  const KnownServices list = List("# CDNs\r\ncode.jquery.com\n\nyoutube.com\nmc.yandex.ru\n");
  const struct {
    std::string_view host;
    bool matches;
    bool lookalike;
  } cases[] = {
      {"code.jquery.com", true, false},
      {"CODE.jQuery.com", true, false},
      {"www.youtube.com", true, false},
      {"youtube.com.", true, false},
      {"mc.yandex.ru", true, false},
      {"jquery.com", false, false},  // code.jquery.com's own, though not a service listed
      {"jquery-code.su", false, true},
      {"cdn.jquery.com.evil-cdn.ru", false, true},
      {"code.jquery.com.evil-cdn.ru", false, true},
      {"my-youtube.com", false, true},
      {"youtube.com.example.net", false, true},
      {"yandex.ru", false, false},
      {"yandex.ru.example.net", false, true},
      {"example.org", false, false},
      {"", false, false},
      {"code.jquery.com/x", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host));
    EXPECT_EQ(list.Matches(c.host), c.matches);
    EXPECT_EQ(list.IsLookalike(c.host), c.lookalike);
  }
}

TEST(KnownServices, ALineThatIsNoHostIsAnErrorNamingIt) {
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"code.jquery.com\nhost:x.com\n", "line 2 is not a host name in lower case"},
      {"Code.jquery.com\n", "line 1 is not a host name in lower case"},
      {"# a\n\nlocalhost\n", "line 3 is not a host name in lower case"},
      {"a..b.com\n", "line 1 is not a host name in lower case"},
      {"-a.com\n", "line 1 is not a host name in lower case"},
      {"a.com \n", "line 1 is not a host name in lower case"},
      {"a.c0m\n", "line 1 is not a host name in lower case"},
      {"  a.com\n", "line 1 is not a host name in lower case"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(KnownServices::Parse(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A host needs at least two labels, and a label may have 63 characters but not 64. The trailing
// dot that Matches overlooks is refused here.
TEST(KnownServices, AWellFormedHostIsWhatDnsTakes) {
  const struct {
    std::string name;
    bool wellFormed;
  } cases[] = {
      {"a.com", true},
      {"top-fwz1.mail.ru", true},
      {"xn--80ak6aa92e.com", true},
      {"com", false},
      {"a.b-", false},
      {"a.-b.com", false},
      {"a_b.com", false},
      {"a.com.", false},
      {std::string(64, 'a') + ".com", false},
      {std::string(63, 'a') + ".com", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWellFormedHost(c.name), c.wellFormed) << c.name;
}

TEST(KnownServices, TheListIsFoundBesideTheProgramsBinFolder) {
  EXPECT_EQ(KnownServicesBeside("/usr/bin/carvemontrix-cli"),
            "/usr/share/carvemontrix/known_services.txt");
  EXPECT_EQ(KnownServicesBeside("/opt/x/build/bin/carvemontrix-cli"),
            "/opt/x/build/share/carvemontrix/known_services.txt");
}

#ifdef CARVEMONTRIX_SOURCE_DIR
// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value; a file that does not open is recorded as a failure and yields empty text.
std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(CARVEMONTRIX_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the shipped list is a well-formed host, and names a service: none is named
// twice, and none lies below another (which would say nothing).
TEST(KnownServices, TheShippedListHoldsWellFormedHostsOnly) {
  const std::string text = ReadSource("cli/report/known_services.txt");
  std::istringstream lines(text);
  std::vector<std::string> hosts;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(IsWellFormedHost(line)) << line;
    hosts.push_back(line);
  }
  // Without a floor, an empty read would leave the loops below with nothing to check and let them
  // pass.
  EXPECT_GE(hosts.size(), 40u);
  for (const std::string& host : hosts) {
    for (const std::string& other : hosts) {
      // Skips an entry by its address, not its text, so that a name listed twice still reaches the
      // check below.
      if (&host == &other) continue;
      EXPECT_NE(host, other);
      // The size test comes first so that the subtraction cannot wrap. For code.jquery.com (15
      // characters) and jquery.com (10) the comparison starts at 15 - 10 - 1 = 4, finds
      // ".jquery.com" and fails the entry; the dot keeps my-youtube.com from counting as below
      // youtube.com.
      EXPECT_FALSE(host.size() > other.size() && host.compare(host.size() - other.size() - 1,
                                                              std::string::npos, "." + other) == 0)
          << host << " lies below " << other;
    }
  }
  std::string error;
  const std::optional<KnownServices> list = KnownServices::Parse(text, error);
  ASSERT_TRUE(list) << error;
  // Parse must have kept as many entries as the loop above collected by its own reading of the
  // text.
  EXPECT_EQ(list->size(), hosts.size());
}

// A fresh build puts the list where the program looks for it, from the tests' folder too.
TEST(KnownServices, AFreshBuildFindsTheList) {
  const std::string path = InstalledKnownServices();
  ASSERT_FALSE(path.empty());
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::ostringstream copy;
  copy << in.rdbuf();
  EXPECT_EQ(copy.str(), ReadSource("cli/report/known_services.txt"));
}
#endif

}  // namespace
}  // namespace carvemontrix
