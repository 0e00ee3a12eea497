#!/usr/bin/env python3
"""sway_map_clock: the Wayland twin of map_clock. Starts a program on the sway
session in SWAYSOCK and reports how long it took until sway mapped its first
window, that is until the window's first frame reached the compositor.

  sway_map_clock.py PROGRAM [ARG...]

Prints "pid N" once the program is started, then
"mapped_ns NS width W height H" at sway's "new" window event for the
program's pid. It then stays the program's parent, passes SIGTERM, SIGINT and
SIGHUP on to it and exits with its status.
"""

import json
import os
import signal
import socket
import struct
import subprocess
import sys
import time

MAGIC = b"i3-ipc"
HEADER = struct.Struct("=II")  # payload length, message type
SUBSCRIBE = 2
WINDOW_EVENT = 0x80000003
MAP_TIMEOUT_S = 30


def send(connection, kind, payload):
    data = payload.encode()
    connection.sendall(MAGIC + HEADER.pack(len(data), kind) + data)


def receive_exactly(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise EOFError("sway closed its IPC socket")
        data += chunk
    return data


def receive(connection):
    header = receive_exactly(connection, len(MAGIC) + HEADER.size)
    length, kind = HEADER.unpack(header[len(MAGIC):])
    return kind, json.loads(receive_exactly(connection, length))


def subscribe_to_windows():
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(os.environ["SWAYSOCK"])
    send(connection, SUBSCRIBE, '["window"]')
    kind, reply = receive(connection)
    if kind != SUBSCRIBE or not reply.get("success"):
        raise RuntimeError(f"sway refused the subscription: {reply}")
    return connection


def wait_for_map(connection, pid):
    """The first window sway maps for pid, as (monotonic ns, width, height)."""
    connection.settimeout(MAP_TIMEOUT_S)
    while True:
        kind, event = receive(connection)
        container = event.get("container", {})
        if kind == WINDOW_EVENT and event.get("change") == "new" and container.get("pid") == pid:
            geometry = container.get("geometry", {})
            return time.monotonic_ns(), geometry.get("width", 0), geometry.get("height", 0)


def main(arguments):
    if not arguments:
        print(__doc__, end="", file=sys.stderr)
        return 2
    connection = subscribe_to_windows()
    start_ns = time.monotonic_ns()
    child = subprocess.Popen(arguments)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda received, _: child.send_signal(received))
    print(f"pid {child.pid}", flush=True)
    try:
        mapped_ns, width, height = wait_for_map(connection, child.pid)
        print(f"mapped_ns {mapped_ns - start_ns} width {width} height {height}", flush=True)
    except (OSError, EOFError) as error:
        print(f"sway_map_clock: no window from pid {child.pid}: {error}", file=sys.stderr)
        child.terminate()
    finally:
        connection.close()
    status = child.wait()
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
