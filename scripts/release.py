#!/usr/bin/env python3
"""Packs Velkaris's release files, the same bytes on every run.

  release.py zip FOLDER OUT.zip
      every file under FOLDER, in name order, dated SOURCE_DATE_EPOCH, with
      the same permissions whoever packs it and no owner or extra fields.
  release.py sources OUT.tar.xz --project ROOT --qt-source DIR --readme FILE
      the sources the licences promise, under one folder named after OUT:
      README.txt (FILE), Velkaris at its commit (git archive HEAD, which holds
      the build scripts and the toolchain file) and qt6-base/, Qt's Debian
      source package from DIR exactly as it was built.

Both take their one date from SOURCE_DATE_EPOCH, which scripts/windows and
scripts/web set to the commit's time.
"""

import argparse
import io
import lzma
import os
import subprocess
import sys
import tarfile
import time
import zipfile
from pathlib import Path


def source_date_epoch():
    try:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    except (KeyError, ValueError):
        sys.exit("release.py: SOURCE_DATE_EPOCH must hold the commit's time in seconds")


def write_zip(folder, out, epoch):
    folder = Path(folder)
    # Zip stores local time without a zone: the commit's time in UTC, never before 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    files = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
    entries = []
    for name in files:
        parts = name.split("/")
        for depth in range(1, len(parts)):
            folder_entry = "/".join(parts[:depth]) + "/"
            if folder_entry not in entries:
                entries.append(folder_entry)
        entries.append(name)
    with zipfile.ZipFile(out, "w") as archive:
        for name in entries:
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            if name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, (folder / name).read_bytes(), compresslevel=9)


def normalised(info, name, epoch):
    info.name = name
    info.mtime = epoch
    info.uid = info.gid = 0
    info.uname = info.gname = ""
    info.pax_headers = {}
    if info.isdir() or info.mode & 0o111:
        info.mode = 0o755
    else:
        info.mode = 0o644
    return info


def add_bytes(archive, name, data, epoch):
    info = normalised(tarfile.TarInfo(), name, epoch)
    info.size = len(data)
    archive.addfile(info, io.BytesIO(data))


def add_folder(archive, name, epoch):
    info = normalised(tarfile.TarInfo(), name, epoch)
    info.type = tarfile.DIRTYPE
    info.mode = 0o755
    archive.addfile(info)


def write_sources(out, project, qt_source, readme, epoch):
    top = Path(out).name.removesuffix(".tar.xz")
    version = top.split("-")[1]
    git_tar = subprocess.run(["git", "-C", project, "archive", "--format=tar", "HEAD"],
                             check=True, capture_output=True).stdout
    qt_files = sorted(Path(qt_source).glob("qt6-base_*"))
    if not any(p.suffix == ".dsc" for p in qt_files):
        sys.exit(f"release.py: no qt6-base .dsc in {qt_source}")
    # One thread: the same stream whatever the machine's number of cores. Nearly
    # all of it is Qt's tarballs, compressed already: the lightest preset packs
    # them as small as the heaviest, in a fifth of the time.
    with lzma.open(out, "wb", preset=0) as compressed, \
            tarfile.open(fileobj=compressed, mode="w", format=tarfile.PAX_FORMAT) as archive:
        add_folder(archive, top, epoch)
        add_bytes(archive, f"{top}/README.txt", Path(readme).read_bytes(), epoch)
        add_folder(archive, f"{top}/qt6-base", epoch)
        for path in qt_files:
            add_bytes(archive, f"{top}/qt6-base/{path.name}", path.read_bytes(), epoch)
        add_folder(archive, f"{top}/velkaris-{version}", epoch)
        with tarfile.open(fileobj=io.BytesIO(git_tar)) as tree:
            for member in sorted(tree.getmembers(), key=lambda m: m.name):
                name = f"{top}/velkaris-{version}/{member.name.rstrip('/')}"
                data = tree.extractfile(member) if member.isfile() else None
                archive.addfile(normalised(member, name, epoch), data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    zip_command = commands.add_parser("zip")
    zip_command.add_argument("folder")
    zip_command.add_argument("out")
    sources_command = commands.add_parser("sources")
    sources_command.add_argument("out")
    sources_command.add_argument("--project", required=True)
    sources_command.add_argument("--qt-source", required=True)
    sources_command.add_argument("--readme", required=True)
    args = parser.parse_args()

    epoch = source_date_epoch()
    if args.command == "zip":
        write_zip(args.folder, args.out, epoch)
    else:
        write_sources(args.out, args.project, args.qt_source, args.readme, epoch)


if __name__ == "__main__":
    main()
