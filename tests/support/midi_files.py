#!/usr/bin/env python3
"""Standard MIDI files for the tests, written byte by byte.

The tests' file writers import it. Run as a program, it writes the songs
that the test scripts convert:

  midi_files.py lyric EXPECTED SONG...
      each SONG a Tunari song (its marker, one lyric event, a note), and
      EXPECTED the copy the program must make of it: the song without the
      lyric event
  midi_files.py other-maker SONG...
      songs with a note but without Tunari's marker, which the program
      refuses
"""
import struct
import sys

MARKER = b"(C)Tunari"


def var_len(value: int) -> bytes:
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(groups))


def header(fmt: int = 0, tracks: int = 1, division: int = 96) -> bytes:
    return b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, division)


def track_head(length: int) -> bytes:
    return b"MTrk" + struct.pack(">I", length)


def track(*events: bytes) -> bytes:
    body = b"".join(events)
    return track_head(len(body)) + body


def meta(delta: int, kind: int, data: bytes) -> bytes:
    return var_len(delta) + bytes([0xFF, kind]) + var_len(len(data)) + data


def marker(delta: int = 0) -> bytes:
    return meta(delta, 0x02, MARKER)


def lyric(delta: int, text) -> bytes:
    return meta(delta, 0x05, text.encode("ascii") if isinstance(text, str) else text)


def note_on(delta: int, key: int, velocity: int = 0x40) -> bytes:
    return var_len(delta) + bytes([0x90, key, velocity])


def end_of_track(delta: int = 0) -> bytes:
    return meta(delta, 0x2F, b"")


# Middle C for a quarter note at 96 ticks, then the end of the track.
NOTE = b"\x00\x90\x3c\x40" + b"\x60\x80\x3c\x00"
NOTE_AND_END = NOTE + end_of_track()


def song(*events: bytes) -> bytes:
    """A file of format 0: one track of EVENTS."""
    return header() + track(*events)


def write(name: str, data: bytes) -> None:
    with open(name, "wb") as out:
        out.write(data)


def main(argv) -> int:
    if argv[1:2] == ["lyric"] and len(argv) >= 4:
        for name in argv[3:]:
            write(name, song(marker(), lyric(0, b"la"), NOTE_AND_END))
        write(argv[2], song(marker(), NOTE_AND_END))
    elif argv[1:2] == ["other-maker"] and len(argv) >= 3:
        for name in argv[2:]:
            write(name, song(NOTE_AND_END))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
