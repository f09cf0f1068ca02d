#!/usr/bin/env python3
"""Copies the help sources into a build folder in code page 1251, ready for chmcmd.

The sources are UTF-8; the help viewer of Windows reads the project, the contents and the pages
in the ANSI code page of the help file's language (Russian: 1251), so they are converted and
their charset declarations changed to match.
usage: prepare_help.py SOURCE_FOLDER OUTPUT_FOLDER FILE...
"""

import os
import sys


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    source, output, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(output, exist_ok=True)
    for name in names:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        text = text.replace("charset=utf-8", "charset=windows-1251")
        with open(os.path.join(output, name), "w", encoding="cp1251", newline="\r\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
