#!/usr/bin/python3
"""A stand-in for Windows' Microsoft Sans Serif in the Windows tests' prefix:
    windows_font.py SOURCE.ttf OUTPUT.ttf FAMILY
copies a face (a Debian one) under the family name FAMILY, keeping its
style (Regular, Bold, Italic), as a file Windows installs for that family.
Found by its name through GDI and DirectWrite alike, as the real face is on
Windows (Wine's font replacements reach GDI only)."""

import sys

from fontTools.ttLib import TTFont

# The name table's entries that name the font; the rest (copyright, licence,
# its authors) are kept as they are.
FAMILY_ID, STYLE, UNIQUE, FULL, VERSION, POSTSCRIPT, TRADEMARK = range(1, 8)
TYPOGRAPHIC_FAMILY, TYPOGRAPHIC_STYLE = 16, 17


def renamed(font, family):
    """The font, its style kept (Regular, Bold, Italic), named `family`."""
    names = font["name"]
    style = names.getDebugName(STYLE)
    version = names.getDebugName(VERSION)
    full = family if style == "Regular" else f"{family} {style}"
    # The trade mark entry names the mark of the font's maker, which a renamed font does not carry.
    for name_id in (TRADEMARK, TYPOGRAPHIC_FAMILY, TYPOGRAPHIC_STYLE):
        names.removeNames(nameID=name_id)
    for name_id, text in ((FAMILY_ID, family), (UNIQUE, f"{full}; {version}"), (FULL, full),
                          (POSTSCRIPT, f"{family}-{style}".replace(" ", ""))):
        names.removeNames(nameID=name_id)
        names.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, English
        names.setName(text, name_id, 1, 0, 0)  # Macintosh, Roman, English


def main(source, output, family):
    font = TTFont(source)
    renamed(font, family)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: windows_font.py SOURCE.ttf OUTPUT.ttf FAMILY")
    main(*sys.argv[1:])
