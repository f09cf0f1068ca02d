// Generated texts for the engine benchmarks and the memory probe: an infected page of a given
// size, a page full of "http://", and a web archive that carries such a page Base64-encoded.
// Every generator is deterministic, so runs compare like with like.
#pragma once

#include <cstddef>
#include <string>

namespace carvemontrix::bench {

// An HTML page of `size` bytes (CR LF line breaks, Cyrillic text in code page 1251) in which
// every block of about 10 KB carries an injected iframe, script and noscript block and two
// "http://" links, the way infected pages look.
std::string InfectedPage(std::size_t size);

// A page of `size` bytes holding `links` occurrences of "http://" spread evenly.
std::string PageOfLinks(std::size_t size, std::size_t links);

// A saved web archive of about `size` bytes whose HTML part is an infected page, Base64-encoded
// in lines of 76 characters, followed by an image part.
std::string InfectedWebArchive(std::size_t size);

// A web archive of `parts` parts as a current browser writes them ("Content-Type: text/html"
// without a semicolon, a boundary of its own): every tenth an infected HTML frame in
// quoted-printable, the others small Base64 images, each under a header of a few folded lines.
std::string ManyPartWebArchive(std::size_t parts);

}  // namespace carvemontrix::bench
