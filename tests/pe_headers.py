#!/usr/bin/python3
"""What Windows' loader reads of a .exe before any of its code runs, one fact
a line, read by Debian's python3-pefile:
    import NAME.dll            a DLL of the import table
    delay-import NAME.dll      a DLL of the delay import table
    characteristic FLAG        a DllCharacteristics flag (DYNAMIC_BASE, ...)
    dependent-load-flags 0xN   the load configuration's DependentLoadFlags
    checksum consistent        the optional header's CheckSum is the file's own
                               (else: checksum 0xSTORED, the file's 0xCOMPUTED)
    tests/pe_headers.py EXE"""

import sys

import pefile


def main():
    pe = pefile.PE(sys.argv[1], fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY[name] for name in (
        "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT", "IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG")])
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        print("import", entry.dll.decode())
    for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
        print("delay-import", entry.dll.decode())
    for name, value in pefile.dll_characteristics:
        if pe.OPTIONAL_HEADER.DllCharacteristics & value:
            print("characteristic", name.replace("IMAGE_DLLCHARACTERISTICS_", ""))
    if hasattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG"):
        config = pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct
        # pefile before 2024 names the field by its older name, Reserved1.
        flags = getattr(config, "DependentLoadFlags", getattr(config, "Reserved1", None))
        print("dependent-load-flags", hex(flags))
    stored, computed = pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()
    print("checksum consistent" if stored == computed else f"checksum {stored:#x}, the file's {computed:#x}")


if __name__ == "__main__":
    main()
