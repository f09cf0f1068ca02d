#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: the pages and archives of the engine
tests, and MIME bodies that break the rules in the ways saved archives do. The first byte of a
cleaner's seed chooses the options (bit 0 iframes, 1 "http://", 2 scripts, 3 repeats).

    fuzz/make_seeds.py        # rewrites the seeds; commit what changed
"""
import base64
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
ALL_REMOVALS = 0x07
ALL_REMOVALS_REPEAT = 0x0F
MARKER = b"<!--Carvemontrix-->"

PAGES = {
    "worked-example": b"<html><iframe src=a></iframe><script>s</script><noscript>n</noscript>"
    b"<a href=http://b>l</a></html>",
    "cleaned": b"<html><a href=b>l</a></html>" + MARKER,
    "marker-alone": MARKER,
    "two-markers": MARKER * 2,
    "marker-first": MARKER + b"<p><iframe src=x></iframe></p>",
    "marker-other-case": b"<p>page</p><!--CARVEMONTRIX-->",
    "forty": b"<p>" + b"x" * 24 + b"</p>" + b"<!--Carv",
    "nested-scripts": b"k<script>A<script>B</script>C<script>D</script>E</script>F",
    "rejoined-script": b"a<<script>x</script>script>y</script>b",
    "unmatched": b"a<iframe x><script>y<noscript>z",
    "script-at-p7": b"a<script</script>b",
    "opening-at-zero": b"<iframe a></iframe>x<iframe b></iframe>",
    "script-page": b"<script>skim()</script>",
    "http-first": b"http://evil/<p>x</p>",
    "http-rejoined": b"xhthttp://tp://x HTTP://y https://z",
    "iframes-upper": b"ab<IFRAME src=x></iframe>cd<IfRaMe></IFRAME>",
    "line-breaks": b"<p>\r\n<iframe>\r\n</iframe>\r\n</p>\r\n",
    "zero-bytes": b"a\x00<script>\x00</script>\x00http://\x00",
    "cp1251": "<p>Привет<iframe src=http://злой></iframe></p>".encode("cp1251"),
}


def part_header(encoding):
    return (b"Content-Type: text/html;\r\n\tcharset=\"windows-1251\"\r\n"
            b"Content-Transfer-Encoding: " + encoding +
            b"\r\nContent-Location: http://site.example/page.htm\r\n\r\n")


HEAD = (b"From: <Saved by a browser>\r\nContent-Location: http://site.example/\r\n"
        b"MIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n"
        b"\tboundary=\"----=_NextPart_000\"\r\n\r\n------=_NextPart_000\r\n")
TAIL = (b"\r\n------=_NextPart_000\r\nContent-Type: image/gif\r\n"
        b"Content-Transfer-Encoding: base64\r\nContent-Location: http://site.example/a.gif\r\n"
        b"\r\nR0lGODlhAQABAAAAACw=\r\n\r\n------=_NextPart_000--\r\n")
PAGE = (b"<html><body>\r\n\r\n<iframe src=http://evil/></iframe><p>Text</p>\r\n"
        b"<script>go()</script><noscript>n</noscript><a href=http://a>a</a>\r\n</body></html>")


def mime_lines(data, width=76):
    text = base64.b64encode(data)
    return b"".join(text[i:i + width] + b"\r\n" for i in range(0, len(text), width))


def archive(encoding, body, tail=TAIL):
    return HEAD + part_header(encoding) + body + tail


ENCODED = mime_lines(PAGE)
ARCHIVES = {
    "base64": archive(b"base64", ENCODED),
    "base64-cleaned": archive(b"base64", mime_lines(b"<p>Text</p>\r\n" + MARKER)),
    "quoted-printable": archive(b"quoted-printable",
                                b"<p class=3D\"x\">soft=\r\nbreak</p><iframe src=x></iframe>"),
    "qp-empty-body": archive(b"quoted-printable", b""),
    "8bit": archive(b"8bit", PAGE),
    "no-part": b"<p>\r\n\r\n<iframe src=x></iframe>http://a</p>",
    "header-case": archive(b"base64", ENCODED).replace(b"text/html;", b"Text/HTML;"),
    "no-semicolon": archive(b"base64", ENCODED).replace(b"text/html;", b"text/html"),
    "no-blank-line": HEAD + b"Content-Type: text/html;\r\nContent-Transfer-Encoding: base64\r\n"
                     + ENCODED + TAIL,
    "short-part": b"Content-Type: text/html;=_NextPart_",
    # Base64 bodies as broken browsers and mail programs write them.
    "b64-illegal-characters": archive(b"base64", ENCODED.replace(b"A", b"*", 3) + b" \t\x00\xe9"),
    "b64-pad-mid-stream": archive(b"base64", ENCODED[:40] + b"==" + ENCODED[40:]),
    "b64-missing-padding": archive(b"base64", base64.b64encode(b"<p>ab</p>").rstrip(b"=")
                                   + b"\r\n"),
    "b64-long-lines": archive(b"base64", mime_lines(PAGE, width=200)),
    "b64-lone-line-feeds": archive(b"base64", ENCODED.replace(b"\r\n", b"\n")),
    "b64-empty-body": archive(b"base64", b"\r\n"),
    "b64-one-character": archive(b"base64", b"Q"),
    "missing-boundary": HEAD + part_header(b"base64") + ENCODED,
    "doubled-boundary": archive(b"base64", ENCODED, b"\r\n------=_NextPart_000\r\n" + TAIL),
    "truncated-part": archive(b"base64", ENCODED)[:len(HEAD) + 120],
    "label-in-body": archive(b"quoted-printable", b"<p>Encoding: base64</p>"),
    "marker-in-archive": archive(b"quoted-printable", b"<p>x</p>" + MARKER),
    # Quoted-printable bodies as browsers and Office write them: soft line breaks and "=XX"
    # inside the openings, the closings and the links, LF lines, a label shown in the page.
    "qp-soft-breaks-in-markup": archive(
        b"quoted-printable",
        b"<p>One</p><ifr=\r\name src=3D\"ht=\r\ntp://evil/\"></ifra=\r\nme><p>Two</p>\r\n"
        b"<scr=\r\nipt>go()</script><noscript=20id=3Dn>n</noscr=\r\nipt><p>Three</p>"),
    "qp-lf-lines": archive(b"quoted-printable",
                           b"<p>a</p>\n<iframe src=3Dx>=\n</iframe>\n<p>b=\n</p>\n"),
    "qp-label-in-page": archive(b"quoted-printable",
                                b"<p>Content-Transfer-Encoding: base64</p>\r\n<p>x=3Dy</p>"),
    "qp-long-lines": archive(b"quoted-printable", b"<p>" + b"w" * 200 + b"</p>\r\n"),
    # Base64 lines in the other line break than the headers, and mixed.
    "b64-lf-lines-crlf-headers": archive(b"base64", ENCODED.replace(b"\r\n", b"\n")),
    "b64-mixed-line-breaks": archive(b"base64", ENCODED.replace(b"\r\n", b"\n", 2)),
    "b64-blanks": archive(b"base64", ENCODED.replace(b"\r\n", b" \r\n\t")),
    # Bodies that begin with the injection.
    "b64-injection-first": archive(b"base64", mime_lines(b"<iframe src=x></iframe>" + PAGE)),
    "qp-injection-first": archive(b"quoted-printable", b"<script>go()</script><p>x</p>"),
}

CODEC = {
    "abc": b"QUJD",
    "padded": b"QQ==QUI=",
    "pad-inside": b"QU=DQQ==QUJD",
    "foreign-characters": b"QU JD\tQQ\n==\x00\xff",
    "short-last-group": b"QUJDQU",
    "57-bytes": bytes(range(57)),
    "58-bytes": bytes(range(58)),
    "373-bytes": bytes(i * 7 % 256 for i in range(373)),
    "472-characters": base64.b64encode(bytes(range(256)) * 2)[:472],
}



def pattern_seed(pattern, path, folder=False):
    """A first byte with the pattern's length (and 0x80 for a folder), the pattern, the path."""
    return bytes([len(pattern) | (0x80 if folder else 0)]) + pattern + path


PATTERNS = {
    "folders": pattern_seed(b"a/**/b", b"a/c/b"),
    "folder-name": pattern_seed(b"cache/", b"site/cache", folder=True),
    "set": pattern_seed(b"[!a-c]*.html", b"d/x.html"),
    "escaped": pattern_seed(b"a \\[1\\].html", b"news/a [1].html"),
    "anchored": pattern_seed(b"/uploads/*", b"uploads/u.html"),
    "stars": pattern_seed(b"*a*a*a*b", b"a" * 60),
}


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def with_options(seeds):
    out = {}
    for name, data in seeds.items():
        out[name] = bytes([ALL_REMOVALS]) + data
        out[name + ".repeat"] = bytes([ALL_REMOVALS_REPEAT]) + data
    return out


pages = with_options(PAGES)
pages["worked-example.no-removals"] = bytes([0]) + PAGES["worked-example"]
write("clean_html_page", pages)
# The element pass reads the page as a browser does: the shapes real pages hold.
BROWSER_VIEW = dict(PAGES)
BROWSER_VIEW.update({
    "document-write": b"<p>a</p><script>document.write(\"<script src=x><\\/script>\")</script>"
    b"<p>b</p><script>evil()</script>",
    "commented-opening": b"<!-- <script --><p>a</p><script>e()</script>",
    "end-tag-shapes": b"<script>a</script ><script>b</SCRIPT/><script>c</script\n>x",
    "escaped-script": b"<script><!--<script>x</script>--></script>y",
    "raw-text": b"<textarea><script>a</script></textarea><style>/*<iframe>*/</style><title><x</title>",
    "attribute": b"<a title=\"<script>\" href='>'>t</a><iframe src=x></iframe>",
    "foreign": b"<svg><script href=x/><iframe src='y'/><p>z</svg>",
    "noscript-inside": b"<noscript><iframe src=gtm></iframe><p>no js</noscript>after",
})
write("browser_view", BROWSER_VIEW)
write("clean_web_archive", with_options(ARCHIVES))
write("base64_body_codec", CODEC)
write("path_patterns", PATTERNS)
