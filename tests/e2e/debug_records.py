#!/usr/bin/env python3
"""The debugger log of a run, one record a line, for the end-to-end tests.

  debug_records.py receive OUT -- COMMAND [ARG...]
      Runs COMMAND with MENDKIT_DEBUG_SOCKET naming a datagram socket of its
      own (the Linux program sends each record there as one datagram) and
      writes the records it received to OUT. Exits with COMMAND's status.

  debug_records.py wine TRACE OUT
      Takes the OutputDebugStringA records from a Wine trace written with
      WINEDEBUG=+debugstr and writes them to OUT the same way.

A record becomes one line: a line feed is written as the two characters \\n,
a tab as \\t, a carriage return as \\r; every other byte, backslashes
included, stays as it is, so Windows paths read naturally.
"""
import os
import re
import select
import socket
import subprocess
import sys
import tempfile


def line_of(record: bytes) -> bytes:
    return (record.replace(b"\n", b"\\n").replace(b"\t", b"\\t")
            .replace(b"\r", b"\\r") + b"\n")


def drain(sock, records):
    while True:
        try:
            records.append(sock.recv(1 << 16))
        except BlockingIOError:
            return


def receive(out, command):
    records = []
    with tempfile.TemporaryDirectory() as folder, \
            socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as sock:
        path = os.path.join(folder, "debug.sock")
        sock.bind(path)
        sock.setblocking(False)
        child = subprocess.Popen(command, env=dict(os.environ, MENDKIT_DEBUG_SOCKET=path))
        # The sender drops a record when the socket's queue is full, so the
        # queue is emptied as soon as anything arrives.
        while child.poll() is None:
            if select.select([sock], [], [], 0.05)[0]:
                drain(sock, records)
        drain(sock, records)
    with open(out, "wb") as f:
        f.writelines(line_of(r) for r in records)
    return child.returncode


# debugstr_a's escapes: \n \r \t \" \\ and \xNN for other bytes.
# A record longer than about 300 escaped characters ends in "..." there.
WINE_RECORD = re.compile(rb':debugstr:OutputDebugStringA "(.*)"(\.\.\.)?\r?$')
WINE_ESCAPE = re.compile(rb'\\(x[0-9a-fA-F]{2}|.)')


def unescape_wine(text: bytes) -> bytes:
    def one(match):
        code = match.group(1)
        if code.startswith(b"x"):
            return bytes([int(code[1:], 16)])
        return {b"n": b"\n", b"r": b"\r", b"t": b"\t"}.get(code, code)
    return WINE_ESCAPE.sub(one, text)


def from_wine(trace, out):
    with open(trace, "rb") as f:
        found = [WINE_RECORD.search(line.rstrip(b"\n")) for line in f]
    with open(out, "wb") as f:
        f.writelines(line_of(unescape_wine(m.group(1)) + (m.group(2) or b""))
                     for m in found if m)
    return 0


def main(argv):
    if len(argv) >= 5 and argv[1] == "receive" and argv[3] == "--":
        return receive(argv[2], argv[4:])
    if len(argv) == 4 and argv[1] == "wine":
        return from_wine(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
