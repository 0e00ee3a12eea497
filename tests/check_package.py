#!/usr/bin/env python3
"""Checks a built velkaris .deb the way Debian and the desktops would.

Usage: check_package.py PATH.deb

lintian with no error or warning, the file list exactly as expected (nothing
under /usr/local, nothing that names the build folder), the metainfo and desktop
entry accepted by their validators and naming each other, the version that of
project() in CMakeLists.txt, the bash completion found by Debian's
bash-completion and completing, and the packaged program showing its window on
a private X server. Every failure is printed; the status is 1 if there was one.
"""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from x11_windows import find_window

ROOT = Path(__file__).resolve().parent.parent
APP_ID = "org.velkaris.velkaris"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
EXPECTED_FILES = {
    "usr/bin/velkaris",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    "usr/share/man/man1/velkaris.1.gz",
    "usr/share/bash-completion/completions/velkaris",
    "usr/share/doc/velkaris/copyright",
    "usr/share/doc/velkaris/changelog.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}
WINDOW_SIZE = "470x216"

failures = []


def fail(message):
    failures.append(message)
    print(f"FAIL: {message}")


def run(*command, check=True):
    # The tools' words (and appstreamcli's closing tick) whatever the caller's locale.
    result = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    if check and result.returncode != 0:
        fail(f"{' '.join(command)} exited with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def project_version():
    match = re.search(r"^project\(Velkaris VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(), re.M)
    return match.group(1)


def check_lintian(deb):
    command = ["lintian", "--display-info", "--pedantic"]
    if os.geteuid() == 0:
        command.append("--allow-root")
    result = run(*command, str(deb), check=False)
    output = (result.stdout + result.stderr).strip()
    print("lintian:", output or "(nothing to report)")
    findings = [line for line in output.splitlines() if re.match(r"[EW]: ", line)]
    for line in findings:
        fail(f"lintian: {line}")
    if result.returncode != 0 and not findings:
        fail(f"lintian exited with {result.returncode}")


def check_file_list(deb):
    listing = run("dpkg-deb", "--contents", str(deb)).stdout
    files = set()
    for line in listing.splitlines():
        mode, path = line.split()[0], line.split()[-1]
        path = path.removeprefix("./")
        if path.startswith("usr/local") or "build" in path or "obj-" in path:
            fail(f"packaged under a local or build path: /{path}")
        if not mode.startswith("d"):
            files.add(path)
    for path in sorted(EXPECTED_FILES - files):
        fail(f"missing from the package: /{path}")
    for path in sorted(files - EXPECTED_FILES):
        fail(f"not expected in the package: /{path}")


def check_control(deb):
    fields = dict(
        line.split(": ", 1)
        for line in run("dpkg-deb", "--field", str(deb), "Version", "Depends", "Recommends").stdout.splitlines()
    )
    print(f"Depends: {fields.get('Depends', '')}")
    if fields.get("Version") != project_version():
        fail(f"package version {fields.get('Version')} is not project()'s {project_version()}")
    depends = {re.split(r"[ (]", d.strip())[0] for d in fields.get("Depends", "").split(",")}
    # Debian 13 renamed Qt's libraries for its 64-bit time_t (libqt6gui6t64): either name is Qt's.
    for needed in ({"libqt6widgets6", "libqt6widgets6t64"}, {"libqt6gui6", "libqt6gui6t64"}, {"fonts-liberation2"}):
        if not depends & needed:
            fail(f"Depends lacks {' or '.join(sorted(needed))}")
    if fields.get("Recommends") != "qt6-wayland":
        fail(f"Recommends is {fields.get('Recommends')!r}, not qt6-wayland")


def check_metadata(tree):
    desktop = tree / f"usr/share/applications/{APP_ID}.desktop"
    metainfo = tree / f"usr/share/metainfo/{APP_ID}.metainfo.xml"
    for command in (["desktop-file-validate", str(desktop)],
                    ["appstreamcli", "validate", "--no-net", "--strict", "--pedantic", str(metainfo)]):
        result = run(*command)
        findings = [line for line in (result.stdout + result.stderr).splitlines()
                    if line.strip() and not line.startswith("✔")]
        if findings:
            fail(f"{command[0]} is not silent:\n" + "\n".join(findings))

    if not metainfo.is_file() or not desktop.is_file():
        return
    component = ElementTree.parse(metainfo).getroot()
    if component.findtext("id") != APP_ID:
        fail(f"metainfo id is {component.findtext('id')!r}, not {APP_ID}")
    launchable = component.findtext("launchable[@type='desktop-id']")
    if launchable != desktop.name:
        fail(f"metainfo launchable is {launchable!r}, not the packaged entry {desktop.name}")
    release = component.find("releases/release")
    if release is None or release.get("version") != project_version():
        fail(f"metainfo release is not {project_version()}")
    icon = re.search(r"^Icon=(.*)$", desktop.read_text(), re.M)
    if not icon or icon.group(1) != APP_ID:
        fail(f"desktop entry's Icon= does not name the packaged icons ({APP_ID})")


def check_completion(tree):
    """Debian's bash-completion loads the packaged completion where it looks for it, and it completes.

    The extracted tree's usr/share stands for /usr/share in XDG_DATA_DIRS, which bash-completion searches.
    """
    script = ("source /usr/share/bash-completion/bash_completion\n"
              "__load_completion velkaris || { echo 'no completion loaded'; exit 1; }\n"
              "COMP_WORDS=(velkaris --command team-); COMP_CWORD=2; _velkaris velkaris\n"
              "echo \"${COMPREPLY[*]}\"\n")
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                            env=dict(os.environ, XDG_DATA_DIRS=str(tree / "usr/share"),
                                     BASH_COMPLETION_USER_DIR="/nonexistent"))
    completed = result.stdout.strip()
    print(f"bash completion of 'velkaris --command team-': {completed}")
    if result.returncode != 0 or completed != "team-heal team-force":
        fail(f"the packaged bash completion does not complete power names:\n{result.stdout}{result.stderr}")


def check_no_build_path(tree, build_root):
    needle = os.fsencode(build_root)
    for path in tree.rglob("*"):
        if path.is_file():
            data = gzip.decompress(path.read_bytes()) if path.suffix == ".gz" else path.read_bytes()
            if needle in data:
                fail(f"/{path.relative_to(tree)} names the build folder {build_root}")


def check_window(tree):
    """Starts the packaged program in tests/desktop_session and waits for its window."""
    result = subprocess.run([ROOT / "tests/desktop_session", sys.executable, __file__, "--show-window",
                             tree / "usr/bin/velkaris"], capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"the packaged program did not show its window:\n{result.stdout}{result.stderr}")


def show_window(binary):
    """Inside a desktop session: the program maps a window titled Velkaris of the right size."""
    program = subprocess.Popen([binary], stderr=subprocess.PIPE, text=True)
    try:
        window_id = find_window("--all", "--pid", program.pid, "--name", "^Velkaris$")
        if window_id is None:
            print(f"no window within 30 s; the program {'exited' if program.poll() is not None else 'is running'}")
            return 1
        geometry = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
        size = "x".join(re.search(rf"{key}: (\d+)", geometry).group(1) for key in ("Width", "Height"))
        if size != WINDOW_SIZE:
            print(f"window is {size}, not {WINDOW_SIZE}")
            return 1
        return 0
    finally:
        program.terminate()
        print(program.communicate(timeout=10)[1], end="", file=sys.stderr)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--show-window":
        return show_window(sys.argv[2])
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    deb = Path(sys.argv[1]).resolve()
    print(f"{deb.name}: {deb.stat().st_size} bytes")
    check_lintian(deb)
    check_file_list(deb)
    check_control(deb)
    with tempfile.TemporaryDirectory() as scratch:
        tree = Path(scratch)
        run("dpkg-deb", "--extract", str(deb), str(tree))
        check_metadata(tree)
        check_completion(tree)
        check_no_build_path(tree, str(deb.parent))
        check_window(tree)
    print(f"{deb.name}: {len(failures)} failure(s)" if failures else f"{deb.name}: all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
