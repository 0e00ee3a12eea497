"""What the linker put into velkaris.exe and the page's .wasm, by library."""

import re
import subprocess
from pathlib import Path

from measuring.programs import warn


OWN_CODE = ("CMakeFiles/velkaris.dir/", "libmain_window.a", "libwindow_design.a", "libpower_mask.a")


def exe_breakdown(map_text):
    """Bytes the linker placed in the .exe's loaded sections (code, data, unwind
    tables; no debug information), by the library or object they came from,
    read from GNU ld's map. Velkaris's own code counts as one."""
    sizes = {}
    section = pending = None
    placed = re.compile(r"\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
    text = map_text.partition("Linker script and memory map")[2]
    for line in text.splitlines():
        if line.startswith("."):
            section = line.split()[0]
            continue
        if not section or section.startswith((".debug", ".zdebug", ".stab")):
            continue
        if pending is not None:
            found, pending = placed.match(line), None
        elif line.startswith(" ."):
            name, _, rest = line[1:].partition(" ")
            found = placed.match(" " + rest) if rest.strip() else None
            if not rest.strip():
                pending = name
                continue
        else:
            continue
        if not found:
            continue
        where = library_of(found[2].strip())
        sizes[where] = sizes.get(where, 0) + int(found[1], 16)
    return sizes


def wasm_breakdown(map_text):
    """Bytes wasm-ld placed in the .wasm's code and data, by the library they
    came from, read from its map; resources, fonts mostly, by their resource
    file. Before emscripten's optimiser shrinks the code: shares, not final sizes."""
    sizes = {}
    section = None
    for line in map_text.splitlines()[1:]:
        address, size, text = line[:8].strip(), line[18:26], line[27:]
        if not text.startswith(" "):
            if address == "-":  # an output section; a data segment has an address
                section = text.strip()
        elif section in ("CODE", "DATA") and text.startswith(" " * 8) and not text.startswith(" " * 9):
            source = text.strip()
            resource = re.search(r"qrc_(\w+)\.cpp\.o", source)
            where = f"resources: {resource[1]}" if resource else library_of(source.partition(":(")[0])
            sizes[where] = sizes.get(where, 0) + int(size, 16)
    return sizes


def library_of(source):
    """The library a linker's map names as where input came from: an archive
    member counts as its archive, Velkaris's own code as one."""
    if any(part in source for part in OWN_CODE):
        return "Velkaris's own code"
    if "(" in source:
        return Path(source.partition("(")[0]).name
    return Path(source).parent.parent.name if "/.rcc/" in source else Path(source).name


def print_breakdown(heading, sizes, shown=12):
    """Sizes by library, largest first, in MB and as shares."""
    ranked = sorted(sizes.items(), key=lambda item: -item[1])
    total = sum(bytes_ for _, bytes_ in ranked)
    print()
    print(heading)
    for where, bytes_ in ranked[:shown]:
        print(f"  {where:<40} {bytes_ / 1e6:6.2f}  {bytes_ / total:5.1%}")
    rest = sum(bytes_ for _, bytes_ in ranked[shown:])
    print(f"  {f'{len(ranked) - shown} others':<40} {rest / 1e6:6.2f}  {rest / total:5.1%}")


def report_exe(exe, map_file):
    stripped = exe.with_suffix(".stripped.exe")
    if subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, exe]).returncode != 0:
        warn(f"could not strip {exe.name}")
        return
    size = stripped.stat().st_size
    stripped.unlink()
    print_breakdown(f"{exe.name}: {size / 1e6:.1f} MB stripped; what the linker put in, by library (MB, share)",
                    exe_breakdown(map_file.read_text()))
