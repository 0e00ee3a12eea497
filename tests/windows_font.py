#!/usr/bin/python3
"""A stand-in for Windows' Microsoft Sans Serif in the Windows tests' prefix:
    windows_font.py SOURCE.ttf OUTPUT.ttf FAMILY
copies a face (a Debian one) under the family name FAMILY, keeping its
style (Regular, Bold, Italic), as a file Windows installs for that family.
Found by its name through GDI and DirectWrite alike, as the real face is on
Windows (Wine's font replacements reach GDI only). The renaming is the
page's font's own (app/web/page_font.py)."""

import os
import sys

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "web"))
from page_font import renamed  # noqa: E402


def main(source, output, family):
    font = TTFont(source)
    renamed(font, family)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: windows_font.py SOURCE.ttf OUTPUT.ttf FAMILY")
    main(*sys.argv[1:])
