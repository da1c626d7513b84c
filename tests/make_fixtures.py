#!/usr/bin/env python3
"""Writes the small Standard MIDI files that the tests read and that seed the
differential fuzzer, into tests/fixtures/ (or the folder given)."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "support"))
from midi_files import MARKER, end_of_track, header, lyric, meta, track  # noqa: E402

END = end_of_track()

FIXTURES = {
    # System real-time and common bytes between a lyric and the notes: the
    # notes must keep their times when the bytes are dropped.
    "system_bytes_between_lyric_and_notes.mid": header(0, 1) + track(
        meta(0, 0x02, MARKER), lyric(10, b"la"),
        b"\x03\xf8", b"\x04\xf6", b"\x05\xf4", b"\x06\xf1", b"\x07\xfe",
        b"\x08\x90\x3c\x40", b"\x60\x80\x3c\x00", END),
    # A system exclusive whose length is stored in a longer form than needed.
    "sysex_long_form_length.mid": header(0, 1) + track(
        meta(0, 0x02, MARKER), b"\x00\xf0\x80\x03\x7e\x09\xf7", lyric(0, b"x"), END),
    # The marker only in the second track, after a false start.
    "marker_in_second_track.mid": header(1, 2) + track(lyric(0, b"one"), END)
        + track(meta(0, 0x01, b"((C)Tunari"), lyric(4, b"two"), b"\x00\x90\x3c\x40\x10\x3c\x00", END),
    # 256 tracks; the last ends at the end of the file in a channel message.
    "tracks_256_last_without_end.mid": header(1, 256) + track(meta(0, 0x02, MARKER), END)
        + b"".join(track(lyric(1, b"a"), b"\x02\xc0\x05", END) for _ in range(254))
        + track(lyric(3, b"z"), b"\x00\x90\x3c\x40"),
}


def main() -> None:
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent / "fixtures")
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in FIXTURES.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
