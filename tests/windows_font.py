#!/usr/bin/python3
"""A stand-in for Windows' Microsoft Sans Serif in the Windows tests' prefix:
    windows_font.py SOURCE.ttf OUTPUT.ttf FAMILY
copies a face (a Debian one) under the family name FAMILY, keeping its
style (Regular, Bold, Italic), as a file Windows installs for that family. Found by its name through GDI and
DirectWrite alike, as the real face is on Windows (Wine's font replacements
reach GDI only)."""

import sys

from fontTools.ttLib import TTFont

FAMILY, STYLE, UNIQUE, FULL, POSTSCRIPT = 1, 2, 3, 4, 6
TYPOGRAPHIC_FAMILY, TYPOGRAPHIC_STYLE = 16, 17


def main(source, output, family):
    font = TTFont(source)
    names = font["name"]
    names.removeNames(nameID=TYPOGRAPHIC_FAMILY)
    names.removeNames(nameID=TYPOGRAPHIC_STYLE)
    style = names.getDebugName(STYLE)
    full = family if style == "Regular" else f"{family} {style}"
    for name_id, text in ((FAMILY, family), (UNIQUE, full), (FULL, full),
                          (POSTSCRIPT, f"{family}-{style}".replace(" ", ""))):
        names.removeNames(nameID=name_id)
        names.setName(text, name_id, 3, 1, 0x409)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: windows_font.py SOURCE.ttf OUTPUT.ttf FAMILY")
    main(*sys.argv[1:])
