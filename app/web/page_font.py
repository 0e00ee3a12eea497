#!/usr/bin/python3
"""The page's font, cut from a face of Liberation Sans by fontTools:
    page_font.py SOURCE.ttf OUTPUT.ttf
It keeps the glyphs of the characters a user of a European keyboard types
into the window's text fields (Latin, Greek and Cyrillic, with their
punctuation), with the face's hinting and layout, and drops the rest, which
the page never draws and a browser would fetch and read at every start.
Liberation's licence, the SIL Open Font License, reserves its name for the
fonts as made, so the cut face is named Velkaris Sans; its copyright and
licence entries stay. The same source gives the same bytes: no time is
written."""

import sys

from fontTools import subset

FAMILY = "Velkaris Sans"
KEPT = [
    *range(0x0020, 0x007F),  # Basic Latin
    *range(0x00A0, 0x0250),  # Latin-1 Supplement, Latin Extended-A and -B
    *range(0x0370, 0x0400),  # Greek
    *range(0x0400, 0x0530),  # Cyrillic and its supplement
    *range(0x2010, 0x2070),  # General Punctuation
    0x20AC,  # the euro sign
    0x2122,  # the trade mark sign
    0xFFFD,  # the replacement character, drawn for what is not kept
]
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


def main(source, output):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=KEPT)
    subsetter.subset(font)
    renamed(font, FAMILY)
    subset.save_font(font, output, options)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: page_font.py SOURCE.ttf OUTPUT.ttf")
    main(*sys.argv[1:])
