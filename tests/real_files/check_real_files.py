"""Runs odelix on real MIDI files (with lyrics added) and checks the copies with mido.

Usage: check_real_files.py ODELIX [MIDI_FOLDER]
"""
import pathlib
import random
import subprocess
import sys
import tempfile

import mido

DEFAULT_FOLDER = "/usr/share/games/openttd/baseset/openmsx"
MARKER = "(C)Tunari"
SKIP = 77
LYRIC_TEXTS = ["la", "", "Tu-", "na-", "ri\r", "\u00fc \u00df", "word " * 40, "(C)"]


def absolute(track):
    """[(tick, msg)] with the delta times removed from the messages."""
    tick, events = 0, []
    for msg in track:
        tick += msg.time
        events.append((tick, msg.copy(time=0)))
    return events


def relative(events):
    track, previous = mido.MidiTrack(), 0
    for tick, msg in events:
        track.append(msg.copy(time=tick - previous))
        previous = tick
    return track


def lyric_spots(ticks, rng):
    """(index to insert before, tick) pairs, each tick within its neighbours' ticks."""
    last = len(ticks) - 1  # end_of_track
    low = lambda i: ticks[i - 1] if i else 0
    gaps = [i for i in range(last + 1) if ticks[i] - low(i) > 1]
    spots = [(i, (low(i) + ticks[i]) // 2) for i in rng.sample(gaps, min(4, len(gaps)))]
    run_at = rng.randint(0, last)
    spots += [(run_at, t) for t in sorted(rng.randint(low(run_at), ticks[run_at]) for _ in range(3))]
    spots += [(0, 0), (last, low(last)), (last, ticks[last]), (last, ticks[last])]
    return spots


def add_events(track, extra, rng):
    """Inserts lyrics (and the `extra` (index, tick, msg) events) keeping absolute times."""
    events = absolute(track)
    ticks = [tick for tick, _ in events]
    inserts = extra + [(i, t, mido.MetaMessage("lyrics", text=rng.choice(LYRIC_TEXTS)))
                       for i, t in lyric_spots(ticks, rng)]
    inserts.sort(key=lambda ins: (ins[0], ins[1]))
    merged = []
    for index, event in enumerate(events):
        merged += [(t, msg) for i, t, msg in inserts if i == index]
        merged.append(event)
    return relative(merged)


def make_source(path, out_path, marker=MARKER, midi_type=None):
    mid = mido.MidiFile(path)
    rng = random.Random(path.name)
    for number, track in enumerate(mid.tracks):
        extra = []
        if number == 0:
            middle = len(track) // 2
            extra.append((middle, sum(m.time for m in track[:middle]),
                          mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01])))
            if marker:
                extra.append((0, 0, mido.MetaMessage("copyright", text=marker)))
        mid.tracks[number] = add_events(track, extra, rng)
    if midi_type is not None:
        mid.type = midi_type
    mid.save(out_path)


def varlen(value):
    out = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)


def encode(msg):
    """One track event, with its status byte always present and shortest lengths."""
    if msg.type == "sysex":
        body = b"\xf0" + varlen(len(msg.data) + 1) + bytes(msg.data) + b"\xf7"
    else:
        body = bytes(msg.bytes())  # meta lengths come out in shortest form
    return varlen(msg.time) + body


def track_chunks(data):
    pos = 8 + int.from_bytes(data[4:8], "big")
    while pos < len(data):
        length = int.from_bytes(data[pos + 4:pos + 8], "big")
        if data[pos:pos + 4] == b"MTrk":
            yield data[pos + 8:pos + 8 + length]
        pos += 8 + length


def describe(event):
    return "none" if event is None else f"tick {event[0]} {event[1]!r}"


def compare(source_path, copy_path):
    """Returns a list of problems with the copy (empty when it is right)."""
    source, copy = mido.MidiFile(source_path), mido.MidiFile(copy_path)
    problems = []
    header = lambda m: (m.type, len(m.tracks), m.ticks_per_beat)
    if header(source) != header(copy):
        return [f"header {header(copy)}, expected {header(source)}"]
    for number, (want_track, got_track) in enumerate(zip(source.tracks, copy.tracks)):
        want = [(t, m) for t, m in absolute(want_track) if m.type != "lyrics"]
        got = absolute(got_track)
        key = lambda event: (event[0], tuple(event[1].bytes()))
        if list(map(key, want)) != list(map(key, got)):
            index = next(i for i in range(max(len(want), len(got)))
                         if i >= min(len(want), len(got)) or key(want[i]) != key(got[i]))
            at = lambda events: describe(events[index] if index < len(events) else None)
            problems.append(f"track {number} event {index}: got {at(got)}, expected {at(want)}")
    for number, (raw, track) in enumerate(zip(track_chunks(copy_path.read_bytes()), copy.tracks)):
        pos = 0
        for index, msg in enumerate(track):
            wanted = encode(msg)
            if raw[pos:pos + len(wanted)] != wanted:
                problems.append(f"track {number} event {index} ({msg!r}) encoded as "
                                f"{raw[pos:pos + len(wanted)].hex()}, expected {wanted.hex()}")
                break
            pos += len(wanted)
    return problems


def run_odelix(odelix, paths):
    return subprocess.run([odelix, *map(str, paths)], capture_output=True, text=True)


def check_conversions(odelix, midi_files, work):
    sources = [work / path.name for path in midi_files]
    for path, source in zip(midi_files, sources):
        make_source(path, source)
    result = run_odelix(odelix, sources)
    results = []
    if result.returncode != 0 or result.stderr:
        results.append(("batch run", [f"exit {result.returncode}, stderr {result.stderr!r}"]))
    for source in sources:
        copy = work / "no_Lyric" / source.name
        results.append((source.name, compare(source, copy) if copy.exists() else ["no copy written"]))
    return results


def check_refusals(odelix, sample, work):
    cases = {"refused: no marker": {"marker": None},
             "refused: lower-case marker": {"marker": "(c)Tunari"},
             "refused: format 2": {"midi_type": 2}}
    results = []
    for number, (name, options) in enumerate(cases.items()):
        folder = work / f"refused{number}"
        folder.mkdir()
        make_source(sample, folder / sample.name, **options)
        result = run_odelix(odelix, [folder / sample.name])
        problems = []
        if result.returncode != 1 or len(result.stderr.splitlines()) != 1:
            problems.append(f"exit {result.returncode}, stderr {result.stderr!r}")
        if (folder / "no_Lyric").exists():
            problems.append(f"left {sorted(p.name for p in (folder / 'no_Lyric').iterdir())}")
        results.append((name, problems))
    return results


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    odelix = pathlib.Path(sys.argv[1]).resolve()
    folder = pathlib.Path(sys.argv[2] if len(sys.argv) == 3 else DEFAULT_FOLDER)
    midi_files = sorted(p for p in folder.glob("*") if p.suffix.lower() == ".mid")
    if not midi_files:
        print(f"SKIP: no MIDI files in {folder} (install openttd-openmsx)")
        return SKIP
    with tempfile.TemporaryDirectory() as temp:
        work = pathlib.Path(temp)
        (work / "convert").mkdir()
        results = check_conversions(odelix, midi_files, work / "convert")
        results += check_refusals(odelix, midi_files[0], work)
    for name, problems in results:
        print(f"{'FAIL' if problems else 'ok  '} {name}" + "".join(f"\n     {p}" for p in problems))
    failed = sum(1 for _, problems in results if problems)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
