/*
 * Puts together web archives as MIME text, and holds the encoders and decoders their tests need. A
 * sample is built from the inside out: a page is encoded by Base64Lines or QuotedPrintable, a part
 * function puts headers before it, Multipart sets the parts between delimiter lines, and IeHead or
 * ChromeHead supplies the message header. The boundary given to the head and to Multipart must be
 * the same, or the parts cannot be found. The decoders return a marker text in angle brackets for
 * malformed input, so a comparison with the expected page fails visibly.
 */
#include "tests/support/web_archive_samples.h"

#include <algorithm>
#include <cstdint>

namespace carvemontrix::test {
namespace {

// A character's position is its six-bit value, so the encoder indexes this string and the decoder
// searches it.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The page ends in CR LF, so a marker appended to it stands on a line of its own. Its runs of
// blank lines and its quoted attributes give the encoders line breaks and "=" signs to deal with.
const std::string kInfectedPage =
    "<html>\r\n<head><title>Shop</title></head>\r\n<body>\r\n\r\n"
    "<script>document.write('x');</script>\r\n<noscript>n</noscript>\r\n"
    "<iframe src=\"http://evil.example/\" width=1></iframe>\r\n\r\n\r\n"
    "<p><a href=\"http://site.example/\">Prices</a></p>\r\n</body></html>\r\n";
// A GIF of one pixel and a style sheet: parts that must come through byte for byte.
const std::string kGif = std::string(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!"
    "\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
    "\x00\x00\x02\x02"
    "D\x01\x00;",
    43);
// A page in quoted-printable lines broken where an encoder may break them: inside "<iframe",
// "<script", "</iframe>" and "http://", with "=3D" and "=20" inside the tags.
const std::string kBrokenMarkup =
    "<html><body><p>Opening</p><ifr=\r\name src=3D\"ht=\r\ntp://evil.example/\"></ifra=\r\nme>\r\n"
    "<p>Between</p><scr=\r\nipt>document.write(1)</script>\r\n"
    "<p>Closing</p><noscript=20class=3Dx>n</noscr=\r\nipt><p>After</p>\r\n"
    "<script=20type=3D\"text/javascript\">x()</scr=\r\nipt><p>Words</p>\r\n"
    "<a href=3D\"htt=\r\np://other.example/\">Link</a>\r\n"
    "<p>Tail</p></body></html>\r\n";
// Holds no "=" and only a short line, so it is already valid quoted-printable and StylePart can
// use it unencoded.
const std::string kStyle = "body { background: url(http://site.example/bg.png); }\r\n";

// The text with every CR LF turned into LF.
std::string Lf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The blank line after the headers ends them; the sentence that follows is preamble, which belongs
// to no part. The boundary is always quoted here, as it has to be when it contains "=".
std::string IeHead(const std::string& boundary) {
  return "From: <Saved by Windows Internet Explorer 8>\r\n"
         "Subject: Shop\r\n"
         "Date: Mon, 3 May 2010 10:00:00 +0400\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/related;\r\n"
         "\ttype=\"text/html\";\r\n"
         "\tboundary=\"" +
         boundary +
         "\"\r\n"
         "X-MimeOLE: Produced By Microsoft MimeOLE V6.00.2900.5931\r\n"
         "\r\n"
         "This is a multi-part message in MIME format.\r\n"
         "\r\n";
}

// The body must come already encoded: `encoding` only fills in the label and converts nothing. The
// Content-Type header is folded, with its charset on a second line that begins with a tab.
std::string IeHtmlPart(const std::string& encoding, const std::string& body) {
  return "Content-Type: text/html;\r\n"
         "\tcharset=\"windows-1251\"\r\n"
         "Content-Transfer-Encoding: " +
         encoding +
         "\r\n"
         "Content-Location: http://site.example/shop.htm\r\n"
         "\r\n" +
         body;
}

// The image's 43 bytes make 60 Base64 characters, so its body is a single line.
std::string GifPart(const std::string& lineBreak = "\r\n") {
  return "Content-Type: image/gif" + lineBreak + "Content-Transfer-Encoding: base64" + lineBreak +
         "Content-Location: http://site.example/dot.gif" + lineBreak + lineBreak +
         Base64Lines(kGif, 76, lineBreak);
}

// The style sheet's label also folds its charset onto a second line, as the HTML part's does, so
// only the type tells the two apart.
std::string StylePart() {
  return "Content-Type: text/css;\r\n\tcharset=\"windows-1251\"\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "Content-Location: http://site.example/shop.css\r\n\r\n" +
         kStyle;
}

// A multipart body of `parts` between delimiter lines of `boundary`, closed unless `open`.
std::string Multipart(const std::string& boundary, const std::vector<std::string>& parts,
                      bool open = false) {
  std::string text;
  // In MIME the CR LF before a delimiter belongs to the delimiter, not to the part. A Base64 body
  // already ends in its own line break, so a blank line shows before the next delimiter.
  for (const std::string& part : parts) text += "--" + boundary + "\r\n" + part + "\r\n";
  if (!open) text += "--" + boundary + "--\r\n";
  return text;
}

// The parameter is inserted as given, with the caller's quotes if there are any, so one sample can
// carry its boundary quoted and another bare.
std::string ChromeHead(const std::string& boundaryParameter) {
  return "From: <Saved by Blink>\r\n"
         "Snapshot-Content-Location: https://site.example/shop.htm\r\n"
         "Subject: Shop\r\n"
         "Date: Tue, 4 Jun 2024 09:00:00 +0000\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/related;\r\n"
         "\ttype=\"text/html\";\r\n"
         "\tboundary=" +
         boundaryParameter +
         "\r\n"
         "\r\n"
         "\r\n";
}

// Quoted-printable as a current browser writes it: "=" as =3D, lines of at most 76 characters.
std::string QuotedPrintable(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A real line break stays as it is and starts the count again; the extra step of `i` passes
    // over its LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      column = 0;
      ++i;
      continue;
    }
    // Only "=" is escaped; other characters go out as they stand, which is enough for the ASCII
    // pages encoded here.
    const std::string piece = text[i] == '=' ? std::string("=3D") : std::string(1, text[i]);
    // The limit is 75 because a soft break adds its own "=" as the 76th character. The piece is
    // measured whole, so an escape is never split: at column 73, "=3D" would reach 76, and the
    // line is broken first.
    if (column + piece.size() > 75) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  }
  return out;
}

// `header` is the complete Content-Type line with its line break, so samples can vary its case and
// charset. The page is passed unencoded; the encoding happens here.
std::string ChromeHtmlPart(const std::string& header, const std::string& page) {
  return header +
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "Content-Location: https://site.example/shop.htm\r\n\r\n" +
         QuotedPrintable(page);
}

}  // namespace

// Encodes everything into one string first and cuts it into lines afterwards, so the line length
// need not be a multiple of four. Empty input gives an empty string, without even a line break.
// lineLength must be above zero, since it is the step of the cutting loop.
std::string Base64Lines(std::string_view bytes, std::size_t lineLength,
                        std::string_view lineBreak) {
  std::string joined;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast keeps a byte above 127 from being extended with its sign, which would spoil the
    // upper bits.
    std::uint32_t value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    // Three bytes form 24 bits, read as four groups of six. A single "M" (77) gives 19 and 16, "T"
    // and "Q"; the two missing bytes become "=", so the result is "TQ==".
    joined += kAlphabet[value >> 18 & 63];
    joined += kAlphabet[value >> 12 & 63];
    joined += i + 1 < bytes.size() ? kAlphabet[value >> 6 & 63] : '=';
    joined += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
  }
  std::string out;
  for (std::size_t i = 0; i < joined.size(); i += lineLength) {
    out += joined.substr(i, lineLength);
    // The last line gets its break too, even when it is short.
    out += lineBreak;
  }
  return out;
}

// Collects six bits from each character and gives out a byte as soon as eight are there.
std::string DecodeStrictly(std::string_view text) {
  std::string out;
  std::uint32_t value = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '=') continue;
    const std::size_t digit = kAlphabet.find(c);
    if (digit == std::string_view::npos) return "<not Base64>";
    // Older bits are pushed out at the top of the unsigned value without harm: at most the lowest
    // 12 are still needed.
    value = value << 6 | static_cast<std::uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // For "TQ==", 19 and 16 make 1232 in 12 bits; shifted right by the 4 left over, that is 77,
      // "M". The leftover bits never fill a byte and are dropped.
      out += static_cast<char>(value >> bits & 0xFF);
    }
  }
  return out;
}

std::string DecodeQuotedPrintableStrictly(std::string_view text) {
  const std::string_view hex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    // An "=" at the very end is no error for substr: a start equal to the size gives an empty
    // piece, and the text is then refused below.
    if (text.substr(i + 1, 2) == "\r\n") {
      i += 2;
    } else if (text.substr(i + 1, 1) == "\n") {
      // The samples converted to LF have soft breaks of "=" and a bare LF.
      i += 1;
    } else if (i + 2 < text.size() && hex.find(text[i + 1]) != std::string_view::npos &&
               hex.find(text[i + 2]) != std::string_view::npos) {
      // "=3D" gives 3 * 16 + 13 = 61, the code of "=". Small letters are not in `hex`, so "=3d" is
      // refused.
      out += static_cast<char>(hex.find(text[i + 1]) * 16 + hex.find(text[i + 2]));
      i += 2;
    } else {
      return "<not quoted-printable>";
    }
  }
  return out;
}

std::vector<SampleArchive> IeStyleArchives() {
  // Multipart puts two more dashes before this. The "=_" in it cannot occur in encoded text:
  // Base64 has no "_", and QuotedPrintable writes "=" only before "3D" or a line break.
  const std::string b = "----=_NextPart_000_0012_01CAEA2B.7C3E5F60";
  // The page as it looks once the marker has been added, with the infected markup still in it, so
  // a run that ignored the marker would show.
  const std::string marked = kInfectedPage + "<!--Carvemontrix-->";
  // The names tell failing cases apart. The sample without a final boundary passes true to
  // Multipart, so its text ends right after the HTML part; the one with the empty body goes from
  // the part's blank line straight to the next delimiter.
  return {
      {"base64",
       IeHead(b) + Multipart(b, {IeHtmlPart("base64", Base64Lines(kInfectedPage, 76, "\r\n")),
                                 GifPart(), StylePart()})},
      {"quoted-printable",
       IeHead(b) + Multipart(b, {IeHtmlPart("quoted-printable", QuotedPrintable(kInfectedPage)),
                                 GifPart()})},
      {"base64-in-64-character-lines",
       IeHead(b) +
           Multipart(b, {IeHtmlPart("base64", Base64Lines(kInfectedPage, 64, "\r\n")), GifPart()})},
      {"html-part-last-without-final-boundary",
       IeHead(b) +
           Multipart(b, {GifPart(), IeHtmlPart("base64", Base64Lines(kInfectedPage, 76, "\r\n"))},
                     true)},
      {"marked", IeHead(b) + Multipart(b, {IeHtmlPart("base64", Base64Lines(marked, 76, "\r\n")),
                                           GifPart()})},
      {"7bit", IeHead(b) + Multipart(b, {IeHtmlPart("7bit", kInfectedPage), GifPart()})},
      {"empty-base64-body", IeHead(b) + Multipart(b, {IeHtmlPart("base64", ""), GifPart()})},
      {"single-part-archive",
       IeHead(b) + Multipart(b, {IeHtmlPart("base64", Base64Lines(kInfectedPage, 76, "\r\n"))})},
  };
}

std::vector<SampleArchive> OtherShapeArchives() {
  // The boundary itself ends in dashes, so an ordinary delimiter line ends in "--" as well. Only
  // the two dashes after the complete boundary close the archive; a reader that looked just at the
  // line's end would stop at the first part.
  const std::string chrome = "----MultipartBoundary--r7Xz9Kq2PwLm3Vb8----";
  const std::string page = kInfectedPage;
  // A second page with an address and words of its own, so its part can be told from the main
  // page's in the same archive.
  const std::string frame =
      "<html><body><iframe src=http://evil.example/2></iframe>\r\n\r\n<script>x()</script>"
      "<p>Frame</p></body></html>\r\n";
  // Kept in a variable because it serves twice: as a sample of its own, and whole as the body of
  // the forwarded message.
  const std::string chromeArchive =
      ChromeHead("\"" + chrome + "\"") +
      Multipart(chrome, {ChromeHtmlPart("Content-Type: text/html\r\n", page), GifPart(),
                         "Content-Type: text/css\r\nContent-Transfer-Encoding: "
                         "quoted-printable\r\nContent-Location: "
                         "https://site.example/shop.css\r\n\r\n" +
                             kStyle});
  // Differs from the outer boundary, so the inner closing line does not end the outer archive, and
  // has no character that would need quotes.
  const std::string inner = "alt_boundary_7";
  // Some parts carry "<iframe>" where it is not markup, in plain text or inside the encoded PDF,
  // to show that the part's type decides. Header names and types also come in mixed case, which
  // MIME treats as equal. The sample with LF headers and CR LF Base64 is joined by hand, since
  // Multipart writes CR LF only.
  return {
      {"current-browser", chromeArchive},
      {"attachments-after-the-html-part",
       ChromeHead("\"" + chrome + "\"") +
           Multipart(
               chrome,
               {ChromeHtmlPart("Content-Type: text/html; charset=\"utf-8\"\r\n", page), GifPart(),
                "Content-Type: application/pdf\r\nContent-Transfer-Encoding: "
                "base64\r\nContent-Location: https://site.example/a.pdf\r\n\r\n" +
                    Base64Lines("%PDF-1.4 <iframe> http:// not HTML", 76, "\r\n")})},
      {"frames",
       ChromeHead(chrome) +
           Multipart(chrome, {ChromeHtmlPart("Content-Type: text/html\r\n", page),
                              "Content-Type: text/html\r\nContent-ID: <frame-1@mhtml.blink>\r\n"
                              "Content-Transfer-Encoding: base64\r\n\r\n" +
                                  Base64Lines(frame, 76, "\r\n"),
                              GifPart(),
                              "content-type: TEXT/HTML; charset=windows-1251\r\n"
                              "Content-Transfer-Encoding: Quoted-Printable\r\n"
                              "Content-Location: https://site.example/f2.htm\r\n\r\n" +
                                  QuotedPrintable(frame)})},
      {"lf-only",
       Lf(ChromeHead("\"" + chrome + "\"") +
          Multipart(chrome, {"Content-Type: text/html\r\nContent-Transfer-Encoding: "
                             "base64\r\n\r\n" +
                                 Base64Lines(page, 76, "\r\n"),
                             GifPart(), ChromeHtmlPart("Content-Type: text/html\r\n", frame)}))},
      {"nested-multipart",
       ChromeHead("\"" + chrome + "\"") +
           Multipart(chrome,
                     {"Content-Type: multipart/alternative; boundary=" + inner + "\r\n\r\n" +
                          Multipart(inner, {"Content-Type: text/plain\r\n\r\nPrices <iframe>",
                                            ChromeHtmlPart("Content-Type: text/html\r\n", page)}),
                      GifPart()})},
      {"quoted-boundary-with-spaces",
       "MIME-Version: 1.0\r\nCONTENT-TYPE: Multipart/Related; BOUNDARY=\"b (1) ?\"; "
       "type=text/html\r\n\r\n" +
           Multipart("b (1) ?", {ChromeHtmlPart("Content-Type: text/html\r\n", page), GifPart()})},
      // Soft line breaks and "=XX" inside the openings, the closings and the links: a decoder
      // joins them, so a browser runs them.
      {"quoted-printable-breaks-inside-markup",
       ChromeHead("\"" + chrome + "\"") +
           Multipart(chrome, {"Content-Type: text/html\r\nContent-Transfer-Encoding: "
                              "quoted-printable\r\n\r\n" +
                                  kBrokenMarkup,
                              GifPart()})},
      // A page whose text shows another part's label: its own header says what it is.
      {"quoted-printable-page-showing-a-base64-label",
       IeHead("----=_NextPart_000_0002") +
           Multipart("----=_NextPart_000_0002",
                     {IeHtmlPart("quoted-printable",
                                 QuotedPrintable("<html><body><p>Saved with\r\n"
                                                 "Content-Transfer-Encoding: base64\r\n"
                                                 "Labels</p>\r\n") +
                                     QuotedPrintable(page)),
                      GifPart()})},
      // A file moved between systems: its Base64 lines in the other line break.
      {"base64-lf-lines-in-crlf-headers",
       IeHead("----=_NextPart_000_0003") +
           Multipart("----=_NextPart_000_0003",
                     {IeHtmlPart("base64", Base64Lines(page, 76, "\n")), GifPart()})},
      {"base64-crlf-lines-in-lf-headers",
       Lf(ChromeHead("\"" + chrome + "\"")) + "--" + chrome +
           "\nContent-Type: text/html\nContent-Transfer-Encoding: base64\n\n" +
           Base64Lines(page, 76, "\r\n") + "\n--" + chrome + "--\n"},
      // A saved page forwarded as a message of its own.
      {"forwarded-saved-page",
       "From: <someone@example.com>\r\nSubject: Fwd: Shop\r\nMIME-Version: 1.0\r\n"
       "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n" +
           Multipart("outer", {"Content-Type: text/plain\r\n\r\nSee the page.",
                               "Content-Type: message/rfc822\r\n\r\n" + chromeArchive})},
      {"ie-style-frames",
       IeHead("----=_NextPart_000_0001") +
           Multipart("----=_NextPart_000_0001",
                     {IeHtmlPart("quoted-printable", QuotedPrintable(page)),
                      IeHtmlPart("base64", Base64Lines(frame, 76, "\r\n")), GifPart()})},
  };
}

// Goes from one LF to the next. For "ab", CR LF, "abc" the first line measures 3 with its CR and
// counts as 2, the second counts 3, and 3 is returned.
std::size_t LongestLine(std::string_view text) {
  std::size_t longest = 0;
  for (std::size_t at = 0; at <= text.size();) {
    // Without another LF, find gives npos, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::size_t length = end - at;
    // The length is tested first because an empty line has no character of its own before `end`,
    // and at the start of the text there is none at all.
    if (length > 0 && text[end - 1] == '\r') --length;
    longest = std::max(longest, length);
    // After the last line this is one past the size, which ends the loop.
    at = end + 1;
  }
  return longest;
}

}  // namespace carvemontrix::test
