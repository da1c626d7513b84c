#!/usr/bin/env python3
"""Writes the seed corpus of the conversion fuzzer: a few tiny Standard MIDI
files, valid and broken, into fuzz/corpus/ (or the folder given)."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "support"))
from midi_files import end_of_track, header, lyric, marker, meta, note_on, track, var_len  # noqa: E402


def song_track() -> bytes:
    return track(
        marker(),
        lyric(0, "Hel"),
        note_on(0, 60),
        lyric(48, "lo "),
        note_on(48, 60, 0),
        lyric(0x7F, "world"),
        note_on(0x7F, 62),
        end_of_track(96),
    )


def seeds() -> dict[str, bytes]:
    marker_only = header(0, 1) + track(marker(), note_on(0, 60), note_on(96, 60, 0), end_of_track())
    running_status = header(0, 1) + track(
        marker(),
        note_on(0, 60),
        bytes([24, 64, 0x40]),        # running status: note on 64
        lyric(0, "la"),
        bytes([0, 0x90, 67, 0x40]),   # a fresh status after the meta event
        bytes([24, 60, 0]),
        bytes([0, 0xC0, 5]),          # program change, one data byte
        bytes([10, 7]),               # running status with one data byte
        end_of_track(),
    )
    sysex = header(0, 1) + track(
        marker(),
        bytes([0, 0xF0]) + var_len(5) + bytes([0x7E, 0x7F, 0x09, 0x01, 0xF7]),
        bytes([0, 0xF0]) + var_len(3) + bytes([0x43, 0x10, 0x4C]),
        bytes([10, 0xF7]) + var_len(2) + bytes([0x00, 0xF7]),  # continuation packet
        bytes([0, 0xF7]) + var_len(2) + bytes([0xF3, 0x01]),   # escape: song select
        lyric(0, "sys"),
        end_of_track(),
    )
    format1 = (
        header(1, 2)
        + track(marker(), meta(0, 0x51, bytes([0x07, 0xA1, 0x20])), end_of_track())
        + track(meta(0, 0x03, b"Voice"), lyric(0, "one"), note_on(0, 60), lyric(96, "two"),
                note_on(0, 60, 0), end_of_track())
    )
    no_marker = header(0, 1) + track(meta(0, 0x02, b"(C)Someone"), lyric(0, "x"), note_on(0, 60),
                                      end_of_track())
    whole = header(0, 1) + song_track()
    format2 = header(2, 2) + song_track() + song_track()
    return {
        "marker_format0.mid": marker_only,
        "lyrics.mid": whole,
        "running_status.mid": running_status,
        "sysex_escape.mid": sysex,
        "format1_two_tracks.mid": format1,
        "no_marker.mid": no_marker,
        "format2.mid": format2,
        "cut_in_track.mid": whole[: len(whole) - 9],
        "cut_in_header.mid": whole[:11],
    }


def main() -> None:
    default = pathlib.Path(__file__).resolve().parent / "corpus"
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds().items():
        (folder / name).write_bytes(data)
        print(f"{folder / name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
