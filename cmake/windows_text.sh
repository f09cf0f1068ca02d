#!/bin/sh
# Writes a UTF-8 text as a Russian Windows reads one: code page 1251, CR LF line breaks.
#   windows_text.sh INPUT OUTPUT
set -e
iconv -f UTF-8 -t CP1251 "$1" | sed 's/$/\r/' >"$2.part"
mv "$2.part" "$2"
