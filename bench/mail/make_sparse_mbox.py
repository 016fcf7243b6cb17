#!/usr/bin/env python3
"""A large mbox made sparse: a short message every STEP bytes, holes (NUL bytes) between them.

Usage: make_sparse_mbox.py OUT [SIZE_GIB] [STEP_KIB]      (defaults: 4 GiB, a message every 256 KiB)
       make_sparse_mbox.py OUT SIZE_GIB 0                 (one message: a header, then only holes)

Each message n has the sender writer<n>@kestrel-mills.de, so the count of addresses found tells
how many messages were read. Peak memory of a run over it, by hand:

  /usr/bin/time -v build/bin/corvane-extract -q -o out.txt OUT 2>&1 | grep Maximum
"""
import sys

out = sys.argv[1]
size = int(float(sys.argv[2]) * (1 << 30)) if len(sys.argv) > 2 else 4 << 30
step = int(sys.argv[3]) * 1024 if len(sys.argv) > 3 else 256 * 1024


def message(n):
    return (f"From writer{n}@kestrel-mills.de Mon Jan  1 00:00:00 2024\n"
            f"From: writer{n}@kestrel-mills.de\nTo: reader@kestrel-mills.de\nSubject: {n}\n\n"
            f"Message {n}; the hole after it belongs to its body.\n").encode()


with open(out, "wb") as f:
    f.truncate(size)
    if step == 0:
        f.write(message(0))
    else:
        for n, at in enumerate(range(0, size - step, step)):
            f.seek(at)
            # Each separator starts a line of its own: the hole before it ends in a line break.
            f.write((b"\n" if at else b"") + message(n))
