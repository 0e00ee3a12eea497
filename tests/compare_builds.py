#!/usr/bin/env python3
"""Builds the Windows release a second time in another folder, and compares.

Usage: compare_builds.py PROJECT_ROOT

Clones the project at its commit into a temporary folder at another path,
copies over the changes not yet committed (so the clone holds the very files
the first build had), runs scripts/windows there with the same Qt and the
first build's icon renderer, and compares each file named in
build-windows/SHA256SUMS and build-windows/velkaris.exe byte for byte. On a
difference it names the first differing file (inside an archive, the member)
and the offset, and runs diffoscope where it is installed. It also checks
that no .exe names a build folder, the home folder or the user. Exits with
1 on any finding, and then keeps the second build for a closer look.
"""

import getpass
import io
import lzma
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from pathlib import Path


def first_offset(a, b):
    """The first offset where two byte strings differ, or None if they are equal."""
    if a == b:
        return None
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def around(data, offset):
    return data[max(0, offset - 8):offset + 24]


def byte_difference(a, b):
    offset = first_offset(a, b)
    if offset is None:
        return None
    if offset == min(len(a), len(b)):
        return f"at offset {offset:#x}: one ends there ({len(a)} bytes here, {len(b)} there)"
    return (f"at offset {offset:#x}: {a[offset]:#04x} here, {b[offset]:#04x} there "
            f"(around it here {around(a, offset)!r}, there {around(b, offset)!r})")


def zip_members(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return [(info.filename,
                 {"time": info.date_time, "attributes": info.external_attr, "method": info.compress_type,
                  "extra": info.extra, "system": info.create_system},
                 archive.read(info)) for info in archive.infolist()]


def tar_members(data):
    with tarfile.open(fileobj=io.BytesIO(lzma.decompress(data))) as archive:
        return [(info.name,
                 {"time": info.mtime, "mode": info.mode, "owner": (info.uid, info.gid, info.uname, info.gname),
                  "type": info.type, "pax": info.pax_headers},
                 archive.extractfile(info).read() if info.isfile() else b"") for info in archive.getmembers()]


def member_difference(here, there):
    names_here = [name for name, _, _ in here]
    names_there = [name for name, _, _ in there]
    if names_here != names_there:
        only_here = sorted(set(names_here) - set(names_there))
        only_there = sorted(set(names_there) - set(names_here))
        if only_here or only_there:
            return f"members differ: only here {only_here}, only there {only_there}"
        return f"the members' order differs: {names_here} here, {names_there} there"
    for (name, meta_here, data_here), (_, meta_there, data_there) in zip(here, there):
        for field, value in meta_here.items():
            if meta_there[field] != value:
                return f"{name}: its {field} differs ({value!r} here, {meta_there[field]!r} there)"
        inner = difference(name, data_here, data_there)
        if inner:
            return inner
    return None


def difference(name, a, b):
    """What differs first between two versions of the file NAME, or None."""
    if a == b:
        return None
    try:
        if name.endswith(".zip"):
            inner = member_difference(zip_members(a), zip_members(b))
        elif name.endswith(".tar.xz"):
            inner = member_difference(tar_members(a), tar_members(b))
        else:
            inner = None
    except (zipfile.BadZipFile, tarfile.TarError, lzma.LZMAError) as error:
        inner = f"cannot be read as an archive: {error}"
    if inner:
        return f"{name}, member {inner}"
    return f"{name} {byte_difference(a, b)}"


def leaked(data, needles):
    """(needle, offset) for each needle found in DATA, in UTF-8 or UTF-16."""
    found = []
    for needle in needles:
        for encoded in (needle.encode(), needle.encode("utf-16-le")):
            offset = data.find(encoded)
            if offset >= 0:
                found.append((needle, offset))
                break
    return found


def exe_from_zip(zip_data):
    with zipfile.ZipFile(io.BytesIO(zip_data)) as archive:
        return archive.read("velkaris.exe")


def clone_with_changes(root, destination):
    head = subprocess.run(["git", "-C", root, "rev-parse", "HEAD"], check=True,
                          capture_output=True, text=True).stdout.strip()
    subprocess.run(["git", "clone", "--quiet", "--shared", "--no-checkout", str(root), str(destination)], check=True)
    subprocess.run(["git", "-C", destination, "checkout", "--quiet", "--detach", head], check=True)
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (entry.decode() for entry in listed)):
        source, target = root / name, destination / name
        if source.is_file():
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target)
        elif target.is_file():
            target.unlink()  # deleted here, not yet committed


def release_files(build_dir):
    sums = (build_dir / "SHA256SUMS").read_text().splitlines()
    return [line.split(maxsplit=1)[1].lstrip("*") for line in sums] + ["velkaris.exe"]


def run_diffoscope(a, b):
    if not shutil.which("diffoscope"):
        print("(diffoscope, where installed, shows more: apt install diffoscope-minimal)")
        return
    try:
        result = subprocess.run(["diffoscope", "--text", "-", str(a), str(b)], capture_output=True, text=True,
                                timeout=300)
    except subprocess.TimeoutExpired:
        print(f"(diffoscope took more than 5 minutes; run it by hand: diffoscope {a} {b})")
        return
    lines = result.stdout.splitlines()
    print("\n".join(lines[:120]))
    if len(lines) > 120:
        print(f"... ({len(lines) - 120} more lines of diffoscope)")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = Path(sys.argv[1]).resolve()
    first = root / "build-windows"
    scratch = Path(tempfile.mkdtemp(prefix="velkaris-second-build-"))
    other = scratch / "another" / "velkaris"
    clone_with_changes(root, other)

    print(f"compare_builds: building a second time in {other}")
    environment = dict(os.environ, VELKARIS_HOST_BUILD=str(root / "build" / "app"))
    log = scratch / "build.log"
    with open(log, "w") as output:
        built = subprocess.run(["nice", str(other / "scripts" / "windows")], env=environment,
                               stdout=output, stderr=subprocess.STDOUT)
    if built.returncode != 0:
        print(log.read_text()[-4000:])
        sys.exit(f"compare_builds: the second build failed; its log is {log}")

    second = other / "build-windows"
    findings = []
    differing = []
    for name in release_files(first):
        a, b = (first / name).read_bytes(), (second / name).read_bytes()
        found = difference(name, a, b)
        if found:
            findings.append(found)
            differing.append(name)
            print(f"DIFFERS: {found}")
        else:
            print(f"same bytes: {name}")

    user = getpass.getuser()
    needles = [str(root), str(other), str(scratch), os.path.expanduser("~"), f"/{user}/", f"\\{user}\\"]
    zip_name = next(name for name in release_files(first) if name.endswith(".zip"))
    for folder in (first, second):
        for label, data in ((f"{folder}/velkaris.exe", (folder / "velkaris.exe").read_bytes()),
                            (f"velkaris.exe in {folder}/{zip_name}", exe_from_zip((folder / zip_name).read_bytes()))):
            for needle, offset in leaked(data, needles):
                findings.append(f"{label} names {needle!r} at offset {offset:#x}")
                print(f"NAMES A BUILD PATH: {findings[-1]}")

    if differing:
        run_diffoscope(first / differing[0], second / differing[0])
    if findings:
        sys.exit(f"compare_builds: {len(findings)} finding(s); the second build is kept in {other}")
    shutil.rmtree(scratch)
    print("compare_builds: both builds gave the same bytes; no .exe names a build folder, the home or the user")


if __name__ == "__main__":
    main()
