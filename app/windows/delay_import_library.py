#!/usr/bin/python3
"""Makes a delay import library from one of MinGW-w64's import libraries:
the same DLL and the same functions, but loaded at the first call instead of
before the program starts (by the C runtime's __delayLoadHelper2, through
LoadLibrary, so from the folders SetDefaultDllDirectories allows).
    delay_import_library.py DLLTOOL NM OBJCOPY IMPORT_LIBRARY OUTPUT"""

import os
import subprocess
import sys
import tempfile


def main():
    dlltool, nm, objcopy, implib, output = sys.argv[1:]
    dll = subprocess.run([dlltool, "--identify-strict", "--identify", implib],
                         check=True, capture_output=True, text=True).stdout.strip()
    symbols = subprocess.run([nm, "--defined-only", "--extern-only", implib],
                             check=True, capture_output=True, text=True).stdout.split("\n")
    # A function has a thunk (T) beside its import address (I); data cannot be delay-loaded.
    thunks = {line.split()[-1] for line in symbols if " T " in line}
    functions = sorted({line.split()[-1][len("__imp_"):] for line in symbols if " I __imp_" in line}
                       & thunks)
    with tempfile.TemporaryDirectory() as scratch:
        definition = os.path.join(scratch, "exports.def")
        with open(definition, "w") as file:
            file.write(f'LIBRARY "{dll}"\nEXPORTS\n' + "".join(f"{name}\n" for name in functions))
        # A fixed temporary prefix, which dlltool otherwise takes from its
        # process id, and symbols named after the library's file name alone,
        # not its folder.
        subprocess.run([dlltool, "--deterministic-libraries", "--machine", "i386:x86-64",
                        "--temp-prefix", os.path.join(scratch, "delay"), "--dllname", dll,
                        "--input-def", definition, "--output-delaylib", os.path.basename(output)],
                       check=True, cwd=os.path.dirname(os.path.abspath(output)))
    # The import address table that __delayLoadHelper2 fills in at each
    # function's first call goes to .didat (delay_imports.ld), which stays
    # writable: dlltool puts it in .idata$5 beside the static imports' table,
    # and GNU ld 2.44 makes .idata read-only.
    subprocess.run([objcopy, "--enable-deterministic-archives", "--rename-section", ".idata$5=.didat$5", output],
                   check=True)


if __name__ == "__main__":
    main()
