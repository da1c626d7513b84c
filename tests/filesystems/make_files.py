#!/usr/bin/env python3
"""Writes the files of the file-system test.

  make_files.py small FOLDER
      in FOLDER/batch a few small files of the maker, under names that file
      systems treat differently (a blank, an upper-case extension), and in
      FOLDER/batch/refused one that is not the maker's; in FOLDER/names one
      whose name has letters beyond ASCII, which not every file system takes.
  make_files.py big FILE SYSEX_MIB SLOW_MIB
      SYSEX_MIB MiB of system exclusive messages, which the copy keeps, with
      a lyric between each two, then SLOW_MIB MiB of real-time bytes (F8) at
      delta 0, which it leaves out one by one: a file that takes its time
      after its copy has grown to SYSEX_MIB MiB.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from make_fixtures import FIXTURES  # noqa: E402
from midi_files import MARKER, end_of_track, header, lyric, meta, track, var_len  # noqa: E402

END = end_of_track()

CHUNK = 1 << 16


def song() -> bytes:
    events = [meta(0, 0x02, MARKER)]
    for i in range(16):
        key = 48 + i
        events += [lyric(12, b"la" if i % 2 else b"lu"), bytes([0x00, 0x90, key, 0x40, 0x18, 0x80, key, 0x00])]
    return header(0, 1) + track(*events, END)


def small(folder: pathlib.Path) -> None:
    files = {
        "batch/song.mid": song(),
        "batch/Second Track.MID": FIXTURES["marker_in_second_track.mid"],
        "batch/tracks.mid": FIXTURES["tracks_256_last_without_end.mid"],
        "batch/refused/plain.mid": header(0, 1) + track(lyric(0, b"la"), b"\x00\x90\x3c\x40", END),
        "names/Grüße.mid": FIXTURES["system_bytes_between_lyric_and_notes.mid"],
    }
    for name, data in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def big(path: pathlib.Path, sysex_mib: int, slow_mib: int) -> None:
    data = bytes(range(128)) * (CHUNK // 128)
    sysex = b"\x00\xf0" + var_len(len(data) + 1) + data + b"\xf7"
    events = [meta(0, 0x02, MARKER)] + [sysex + lyric(0, b"la")] * (sysex_mib * (1 << 20) // CHUNK)
    events += [b"\x00\xf8" * (slow_mib << 19), b"\x00\x90\x3c\x40\x60\x80\x3c\x00"]
    path.write_bytes(header(0, 1) + track(*events, END))


def main(argv) -> int:
    if argv[1:2] == ["small"] and len(argv) == 3:
        small(pathlib.Path(argv[2]))
    elif argv[1:2] == ["big"] and len(argv) == 5:
        big(pathlib.Path(argv[2]), int(argv[3]), int(argv[4]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
