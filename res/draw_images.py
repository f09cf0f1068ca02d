#!/usr/bin/env python3
"""Draws the desktop program's icon and bitmaps.

The resource script takes these files from the folder given as the argument:
  carvemontrix.ico            MAINICON: 32 x 32, 16 colours, transparent ground
  imagelist2.bmp              toolbar images, normal look (144 x 24, 24-bit)
  imagelist3.bmp              the same, brighter (the pointer is over the button)
  imagelist4.bmp              the same, grey (the button is disabled)
  imagelist5.bmp              the list's state images (75 x 15, 4-bit)
Magenta (255, 0, 255) is the transparent ground of every bitmap; nothing else may be magenta.
Only the standard library is used, so the build can run this anywhere Python 3 is.
"""

import colorsys
import os
import struct
import sys

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# The 16 colours of the 4-bit images: the standard palette of 16-colour Windows bitmaps.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


class Canvas:
    """A width x height grid of RGB pixels, (0, 0) at the top left."""

    def __init__(self, width, height, ground=MAGENTA):
        self.width = width
        self.height = height
        self.pixels = [[ground] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, left, top, right, bottom, colour):
        """Fills the rectangle, both corners included."""
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right + 1):
            self.put(x, top, colour)
            self.put(x, bottom, colour)
        for y in range(top, bottom + 1):
            self.put(left, y, colour)
            self.put(right, y, colour)

    def polygon(self, points, colour):
        """Fills the polygon: a pixel belongs to it when its centre lies inside."""
        for y in range(self.height):
            for x in range(self.width):
                if _inside(points, x + 0.5, y + 0.5):
                    self.put(x, y, colour)

    def thick_line(self, x0, y0, x1, y1, half_width, colour):
        """A line whose pixels lie within half_width of the segment's centre line."""
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                cx, cy = x0 + t * dx, y0 + t * dy
                if (px - cx) ** 2 + (py - cy) ** 2 <= half_width * half_width:
                    self.put(x, y, colour)

    def paste(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                self.put(left + x, top + y, other.pixels[y][x])

    def recolour(self, change):
        """Passes every pixel but the magenta ground through `change`."""
        for row in self.pixels:
            for x, colour in enumerate(row):
                if colour != MAGENTA:
                    row[x] = change(colour)


def _inside(points, x, y):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# --- toolbar images, 24 x 24 ------------------------------------------------------------------

FOLDER_BODY = (255, 204, 51)
FOLDER_TAB = (230, 170, 30)
FOLDER_EDGE = (150, 100, 0)


def folder_with_plus(plus_colour):
    c = Canvas(24, 24)
    # The tab behind, then the body in front.
    c.rect(2, 5, 9, 7, FOLDER_TAB)
    c.frame(2, 5, 9, 8, FOLDER_EDGE)
    c.rect(2, 8, 19, 19, FOLDER_BODY)
    c.frame(2, 8, 19, 19, FOLDER_EDGE)
    c.rect(3, 9, 18, 10, (255, 230, 140))  # the lit upper edge of the body
    # The plus, with a white rim so that it stands out from the folder.
    c.rect(16, 11, 20, 23, WHITE)
    c.rect(12, 15, 23, 19, WHITE)
    c.rect(17, 12, 19, 22, plus_colour)
    c.rect(13, 16, 22, 18, plus_colour)
    return c


def red_cross():
    c = Canvas(24, 24)
    c.thick_line(4, 4, 20, 20, 2.2, (200, 0, 0))
    c.thick_line(20, 4, 4, 20, 2.2, (200, 0, 0))
    return c


def green_triangle():
    c = Canvas(24, 24)
    c.polygon([(5, 3), (21, 12), (5, 21)], (0, 110, 0))
    c.polygon([(7, 6.5), (17.5, 12), (7, 17.5)], (0, 190, 0))
    return c


def red_square():
    c = Canvas(24, 24)
    c.rect(4, 4, 19, 19, (140, 0, 0))
    c.rect(5, 5, 18, 18, (220, 0, 0))
    return c


def toolbar_strip():
    strip = Canvas(144, 24)
    pictures = [
        folder_with_plus((0, 110, 0)),  # add files
        folder_with_plus((0, 0, 220)),  # add a folder without subfolders
        folder_with_plus((210, 0, 0)),  # add a folder with subfolders
        red_cross(),  # delete the selected rows
        green_triangle(),  # start
        red_square(),  # stop
    ]
    for index, picture in enumerate(pictures):
        strip.paste(picture, index * 24, 0)
    return strip


def brighter(colour):
    """Raises the brightness and adds a touch of white, which lifts green too: never magenta."""
    h, s, v = colorsys.rgb_to_hsv(*(c / 255 for c in colour))
    r, g, b = colorsys.hsv_to_rgb(h, s, min(1.0, v * 1.3 + 0.1))
    return tuple(min(255, int((c * 0.88 + 0.12) * 255 + 0.5)) for c in (r, g, b))


def greyed(colour):
    r, g, b = colour
    luma = 0.299 * r + 0.587 * g + 0.114 * b
    level = int(96 + luma * 0.5 + 0.5)  # 96 .. 224: soft, never black or white
    return (level, level, level)


# --- state images, 15 x 15 ----------------------------------------------------------------------


def state_box(fill):
    c = Canvas(15, 15)
    c.rect(2, 2, 12, 12, fill)
    c.frame(1, 1, 13, 13, BLACK)
    return c


def state_tick():
    c = Canvas(15, 15)
    c.frame(1, 1, 13, 13, BLACK)
    red = PALETTE16[9]
    for x, y in [(3, 7), (4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)]:
        c.rect(x, y - 1, x, y, red)
    for x, y in [(4, 7), (5, 8), (6, 9), (7, 8), (8, 7), (9, 6), (10, 5), (11, 4)]:
        c.put(x, y - 1, red)
    return c


def state_strip():
    strip = Canvas(75, 15)
    pictures = [
        state_box(WHITE),  # to be processed
        state_tick(),  # excluded
        state_box(PALETTE16[10]),  # cleaned
        state_box(PALETTE16[12]),  # already cleaned
        state_box(PALETTE16[9]),  # not applicable
    ]
    for index, picture in enumerate(pictures):
        strip.paste(picture, index * 15, 0)
    return strip


# --- program icon, 32 x 32 ----------------------------------------------------------------------


def program_icon():
    """A page of a web site with its text lines and a green tick: the page is clean."""
    c = Canvas(32, 32)
    grey, silver, navy, green, lime = (PALETTE16[i] for i in (8, 7, 4, 2, 10))
    page = [(6, 1), (21, 1), (27, 7), (27, 30), (6, 30)]
    c.polygon(page, WHITE)
    for x in range(6, 22):
        c.put(x, 1, grey)
    for y in range(1, 31):
        c.put(6, y, grey)
    for y in range(7, 31):
        c.put(27, y, grey)
    for x in range(6, 28):
        c.put(x, 30, grey)
    for i in range(7):
        c.put(21 + i, 1 + i, grey)  # the folded corner's edge
    c.polygon([(21, 1), (21, 7), (27, 7)], silver)
    for y in (10, 13, 16, 19):
        c.rect(9, y, 23, y, navy)
    c.rect(9, 22, 15, 22, navy)
    c.thick_line(13, 22, 18, 27, 1.9, green)
    c.thick_line(18, 27, 29, 14, 1.9, green)
    c.thick_line(18.5, 25.5, 28, 14.5, 0.6, lime)
    return c


# --- file formats ------------------------------------------------------------------------------


def _rows_bottom_up(canvas):
    return reversed(canvas.pixels)


def bmp24(canvas):
    stride = (canvas.width * 3 + 3) & ~3
    data = bytearray()
    for row in _rows_bottom_up(canvas):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    return _bmp_file(canvas, 24, b"", data)


def _palette_index(colour):
    try:
        return PALETTE16.index(colour)
    except ValueError:
        raise SystemExit(f"colour {colour} is not in the 16-colour palette")


def _pack4(row):
    indices = [_palette_index(colour) for colour in row]
    if len(indices) % 2:
        indices.append(0)
    packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
    return packed + bytes((-len(packed)) % 4)


def _palette_bytes():
    return b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE16)


def bmp4(canvas):
    data = b"".join(_pack4(row) for row in _rows_bottom_up(canvas))
    return _bmp_file(canvas, 4, _palette_bytes(), data)


def _info_header(width, height, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835,
                       colours, 0)


def _bmp_file(canvas, bits, palette, data):
    colours = len(palette) // 4
    header = _info_header(canvas.width, canvas.height, bits, len(data), colours)
    offset = 14 + len(header) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return file_header + header + palette + data


def ico4(canvas):
    """A one-image icon: 16-colour picture plus a 1-bit mask that makes the magenta ground clear."""
    xor = b"".join(_pack4([BLACK if c == MAGENTA else c for c in row])
                   for row in _rows_bottom_up(canvas))
    and_rows = []
    for row in _rows_bottom_up(canvas):
        bits = 0
        for x, colour in enumerate(row):
            if colour == MAGENTA:
                bits |= 1 << (canvas.width - 1 - x)
        packed = bits.to_bytes((canvas.width + 7) // 8, "big")
        and_rows.append(packed + bytes((-len(packed)) % 4))
    mask = b"".join(and_rows)
    header = _info_header(canvas.width, canvas.height * 2, 4, len(xor) + len(mask), 16)
    image = header + _palette_bytes() + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", canvas.width, canvas.height, 16, 0, 1, 4, len(image), 22)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: draw_images.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    normal = toolbar_strip()
    hot = toolbar_strip()
    hot.recolour(brighter)
    disabled = toolbar_strip()
    disabled.recolour(greyed)

    files = {
        "carvemontrix.ico": ico4(program_icon()),
        "imagelist2.bmp": bmp24(normal),
        "imagelist3.bmp": bmp24(hot),
        "imagelist4.bmp": bmp24(disabled),
        "imagelist5.bmp": bmp4(state_strip()),
    }
    for name, content in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
