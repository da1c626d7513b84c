#!/usr/bin/env python3
"""Writes Tunari's files for the busy-window test.

  make_batch.py song FILE
      a small song: the maker's marker and a lyric before every note.
  make_batch.py dense FILE MIB
      about MIB MiB, nearly all of it real-time bytes (F8) at delta 0, two
      bytes each: every one is looked at and left out, so the file takes
      its time to convert while its copy stays a few bytes long.
  make_batch.py links SOURCE FOLDER PREFIX COUNT
      COUNT hard links PREFIX-00000.mid ... in FOLDER to SOURCE, printing
      their names: a long batch of files without their room on the disk.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from midi_files import NOTE_AND_END, header, marker, track_head  # noqa: E402

MARKER = marker()


def song(name):
    events = bytearray(MARKER)
    for i in range(16):
        key = 48 + i
        events += b"\x0c\xff\x05\x02" + (b"la" if i % 2 else b"lu")
        events += bytes([0x00, 0x90, key, 0x40, 0x18, 0x80, key, 0x00])
    events += b"\x00\xff\x2f\x00"
    with open(name, "wb") as out:
        out.write(header() + track_head(len(events)) + events)


def dense(name, mib):
    block = b"\x00\xf8" * 65536
    repeats = max(1, (mib << 20) // len(block))
    with open(name, "wb") as out:
        out.write(header() + track_head(len(MARKER) + repeats * len(block) + len(NOTE_AND_END)) + MARKER)
        for _ in range(repeats):
            out.write(block)
        out.write(NOTE_AND_END)


def links(source, folder, prefix, count):
    os.makedirs(folder, exist_ok=True)
    names = []
    for i in range(count):
        name = os.path.join(folder, "%s-%05d.mid" % (prefix, i))
        os.link(source, name)
        names.append(name)
    sys.stdout.write("".join(n + "\n" for n in names))


def main(argv):
    try:
        if argv[1:2] == ["song"] and len(argv) == 3:
            song(argv[2])
        elif argv[1:2] == ["dense"] and len(argv) == 4:
            dense(argv[2], int(argv[3]))
        elif argv[1:2] == ["links"] and len(argv) == 6:
            links(argv[2], argv[3], argv[4], int(argv[5]))
        else:
            sys.stderr.write(__doc__)
            return 2
    except (OSError, ValueError) as error:
        sys.stderr.write("make_batch.py: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
