#!/usr/bin/python3
"""Points a linked .exe's load configuration directory at its .lcfg section
(_load_config_used, dll_search.cpp) and its delay import directory at the
delay import descriptors that section's two addresses after the load
configuration enclose, both of which GNU ld leaves unset, and writes the
checksum the changed headers give. The same bytes in give the same bytes out;
directories set to the same already are left as they are. Refuses an .exe
whose delay import descriptors the C runtime could not follow.
    set_load_config.py EXE"""

import struct
import sys

LOAD_CONFIG = 10  # the data directory's entries
DELAY_IMPORT = 13
DESCRIPTOR = 32  # bytes of a delay import descriptor
MEM_WRITE = 0x80000000  # a section's characteristic


def checksum(data, checksum_at):
    """The PE checksum: 16-bit one's-complement sum of the file, its own field as 0, plus the length."""
    padded = data[:checksum_at] + b"\0\0\0\0" + data[checksum_at + 4:] + b"\0" * (len(data) % 2)
    total = sum(struct.unpack(f"<{len(padded) // 2}H", padded))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def file_offset(data, table, sections, rva):
    for index in range(sections):
        _, size, address, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * index)
        if address <= rva < address + min(size, raw_size):
            return raw + rva - address
    return None


def writable(data, table, sections, rva):
    for index in range(sections):
        _, size, address, *_, characteristics = struct.unpack_from("<8sIIIIIIHHI", data, table + 40 * index)
        if address <= rva < address + size:
            return bool(characteristics & MEM_WRITE)
    return False


def entries(data, table, sections, rva):
    """The 8-byte entries of an import address or name table, up to its null one."""
    at = file_offset(data, table, sections, rva)
    if at is None:
        return None
    count = 0
    while struct.unpack_from("<Q", data, at + 8 * count)[0]:
        count += 1
    return count


def check_delay_imports(data, table, sections, start, end, path):
    """Each descriptor between the two labels is one (RVA-based, naming a DLL), its import address table
    writable, as the C runtime fills it in, and as long as its name table; a null one ends them."""
    at = file_offset(data, table, sections, start)
    if at is None or (end - start) % DESCRIPTOR:
        sys.exit(f"{path}: no delay import descriptors between the labels")
    for offset in range(at, at + end - start, DESCRIPTOR):
        attributes, name, _, addresses, names = struct.unpack_from("<IIIII", data, offset)
        if attributes != 1 or file_offset(data, table, sections, name) is None:
            sys.exit(f"{path}: something other than a delay import descriptor between the labels")
        name_at = file_offset(data, table, sections, name)
        dll = data[name_at:data.index(b"\0", name_at)].decode()
        if not writable(data, table, sections, addresses):
            sys.exit(f"{path}: {dll}'s delay import address table is in a read-only section")
        if entries(data, table, sections, addresses) != entries(data, table, sections, names):
            sys.exit(f"{path}: {dll}'s delay import address and name tables differ in length")
    if any(data[at + end - start:at + end - start + DESCRIPTOR]):
        sys.exit(f"{path}: the delay import descriptors end in no null one")


def main():
    path = sys.argv[1]
    with open(path, "rb") as file:
        data = bytearray(file.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        sys.exit(f"{path}: not a 64-bit PE file")
    image_base = struct.unpack_from("<Q", data, optional + 24)[0]
    checksum_at = optional + 64
    directories = optional + 112
    table = optional + optional_size
    for index in range(sections):
        name, _, address, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * index)
        if name.rstrip(b"\0") == b".lcfg":
            break
    else:
        sys.exit(f"{path}: no .lcfg section, which holds the load configuration")
    size = struct.unpack_from("<I", data, raw)[0]
    start, end = struct.unpack_from("<QQ", data, raw + size)
    check_delay_imports(data, table, sections, start - image_base, end - image_base, path)
    for entry, value in ((LOAD_CONFIG, (address, size)),
                         (DELAY_IMPORT, (start - image_base, end + DESCRIPTOR - start))):
        if struct.unpack_from("<II", data, directories + 8 * entry) not in ((0, 0), value):
            sys.exit(f"{path}: its data directory's entry {entry} points elsewhere")
        struct.pack_into("<II", data, directories + 8 * entry, *value)
    struct.pack_into("<I", data, checksum_at, checksum(bytes(data), checksum_at))
    with open(path, "wb") as file:
        file.write(data)


if __name__ == "__main__":
    main()
