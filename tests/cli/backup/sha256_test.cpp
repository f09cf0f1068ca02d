// SHA-256 against the standard test vectors, and the same digest whatever the pieces.
#include "cli/backup/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace carvemontrix {
namespace {

// Checks the hash in its two forms: Sha256Hex over a whole text, and a Sha256 object fed piece by
// piece through Add and ended by Finish. The first test compares digests of known texts, with
// lengths chosen around the 64-byte block; the second cuts one text in several ways and expects
// the digest of the whole each time.
TEST(Sha256, GivesTheStandardDigests) {
  const struct {
    std::string bytes;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the length just fits, just does not, and a whole block.
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  // A failure names the length, since the longest row is a million bytes.
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.bytes), c.digest) << c.bytes.size();
}

TEST(Sha256, TheDigestDoesNotDependOnHowTheBytesAreCut) {
  std::string bytes;
  // Steps of 7 cut to one byte do not repeat within 256 steps, so a piece dropped, doubled or put
  // in the wrong order changes the text that is hashed.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  const std::string whole = Sha256Hex(bytes);
  // The sizes lie below, at and above the block of 64, so a block gets filled from many pieces,
  // from exactly one, and from parts of two.
  for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    Sha256 hash;
    // The last piece may be short, as substr stops at the end: 300 bytes in pieces of 65 leave 40
    // for the fifth.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      hash.Add(std::string_view(bytes).substr(at, piece));
    std::string hex;
    for (const std::uint8_t byte : hash.Finish()) {
      constexpr char kHex[] = "0123456789abcdef";
      // The high four bits come first, in small letters like Sha256Hex: the byte 0xaf gives "af".
      hex += kHex[byte >> 4];
      hex += kHex[byte & 0xF];
    }
    EXPECT_EQ(hex, whole) << piece;
  }
}

}  // namespace
}  // namespace carvemontrix
