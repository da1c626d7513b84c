// What the conversion writes for a source, case by case.
#include <algorithm>
#include <cctype>
#include <memory>

#include <gtest/gtest.h>

#include "midi/byte_streams.h"
#include "tests/oracle/plain_converter.h"
#include "tests/support/conversion.h"
#include "tests/support/smf.h"

using namespace smf;

namespace {

// A case's bytes, shared by the tests made of it: gtest keeps a copy of the
// case for each of them, and the large ones hold megabytes.
// Large ones are built only when a test asks for them, as every test
// process registers every case.
class SharedBytes {
public:
    using Build = Bytes (*)();

    // Implicit on purpose, so that a table entry can give plain bytes where a SharedBytes is
    // wanted. The bytes are moved into shared storage at once, so every copy of the case points to
    // the same vector.
    SharedBytes(Bytes bytes) : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
    // Takes a plain function pointer. The table entries write +[] because a lambda would need two
    // user-defined conversions to get here, one to a pointer and one to SharedBytes, and C++
    // allows only one implicitly; the plus makes the first explicit.
    SharedBytes(Build build) : build_(build) {}
    const Bytes& operator*() const
    {
        // Builds on first use and keeps the result, which is why bytes_ is mutable. A copy taken
        // after that shares the vector, while a copy taken before it still has an empty pointer
        // and builds its own. The returned reference lives as long as some copy holds the vector.
        if (!bytes_)
            bytes_ = std::make_shared<const Bytes>(build_());
        return *bytes_;
    }

private:
    // Stays null when the bytes were given outright. That is never called, as bytes_ is then set
    // from the start.
    Build build_ = nullptr;
    mutable std::shared_ptr<const Bytes> bytes_;
};

struct CopyCase {
    const char* name;
    SharedBytes source;
    SharedBytes expected;
};

// Wraps events in a format 0 file with one track and adds nothing of its own. A case that uses it
// spells out the marker and the end of track itself, and so can leave out or alter either.
Bytes InOneTrack(const Bytes& events)
{
    return Join({Header(0, 1), Track(events)});
}

// Has no delta time in front: the cases that use it put their own delta bytes before it, to test
// particular encodings of the time.
const Bytes kNoteOn = {0x90, 0x3C, 0x40};

// A format 1 file of count tracks: the marker in the first, then tracks
// that each hold a lyric before a program change, or (the copy) only the
// program change at the lyric's time.
Bytes ManyTracks(std::uint16_t count, bool withLyrics)
{
    // The marker track counts as one of the count tracks, so the loop starts at 1 and the header's
    // number matches what follows.
    Bytes file = Join({Header(1, count), Track(Join({Marker(), EndOfTrack()}))});
    for (unsigned i = 1; i < count; ++i) {
        // The lyric's 1 tick and the program change's 2 become the single delta of 3 in the copy.
        // Each track has the same sum, so a track that is skipped or read twice shows up as a
        // length difference.
        const Bytes events = withLyrics ? Join({Lyric(1, "a"), Bytes {0x02, 0xC0, 0x05}, EndOfTrack()})
                                        : Join({Bytes {0x03, 0xC0, 0x05}, EndOfTrack()});
        file = Join({file, Track(events)});
    }
    return file;
}

// The events of a plain run from its first, as the source has them and as
// the copy writes them: note messages under running status and with their
// status, one- and two-byte delta times, program changes, and now and then a
// text event and a lyric without time of its own.
void AddPlainEvents(unsigned count, Bytes& source, Bytes& copy)
{
    // Most steps append to both files through both; the separate add calls mark the places where
    // source and copy are meant to differ, namely running status and lyrics.
    const auto add = [](Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); };
    const auto both = [&](const Bytes& bytes) {
        add(source, bytes);
        add(copy, bytes);
    };
    for (unsigned i = 0; i < count; ++i) {
        // Kept below 100 because under running status the key directly follows the delta time. A
        // value of 0x80 or more there would be read as a status byte.
        const auto key = static_cast<unsigned char>(i % 100);
        // Every third event waits 480 ticks, stored as 0x83 0x60 (3 * 128 + 96). The others wait 0
        // to 4 ticks in one byte, so event heads vary in length and do not settle into a fixed
        // step.
        const Bytes delta = i % 3 == 0 ? Bytes {0x83, 0x60} : Bytes {static_cast<unsigned char>(i % 5)};
        // Event 0 has to be the one that writes a status, since the default events have none in
        // the source and take 0x91 from it. Events 1 and 2 therefore already run under status
        // 0x91.
        switch (i % 7) {
        case 0:
            both(delta);
            both({0x91, key, 0x40});
            break;
        case 3:
            both(delta);
            both({0xC2, key});
            both(delta);
            // The second program change has only its data byte in the source, while the copy
            // repeats 0xC2. The note after it sets 0x91 again; without that, the default events
            // that follow would be read as one-byte program changes and the rest of the run would
            // fall out of step.
            add(source, {0x17});
            add(copy, {0xC2, 0x17});
            both({0x00, 0x91, key, 0x30});
            break;
        case 5:
            both(Meta(1, 0x01, Text("t")));
            // Only the source gets the lyric, and as it has no time the next delta stays the same
            // in the copy. The default event after it has no status of its own, so running status
            // must survive both the text event and the lyric.
            add(source, Lyric(0, "ly"));
            break;
        default:
            both(delta);
            add(source, {key, 0x00});
            // The copy carries the status that the source leaves out, one byte more for each such
            // message. The delta before it is already in its shortest form and is the same in
            // both.
            add(copy, {0x91, key, 0x00});
            break;
        }
    }
}

// A run of count plain events, ended by a note with its status.
std::pair<Bytes, Bytes> PlainRun(unsigned count)
{
    // The events repeat every 2,100 (i % 3, 5, 7 and 100 all start again),
    // and each period begins with a status of its own: a long run is copies
    // of one period, which every test process builds at its start.
    constexpr unsigned kPeriod = 2100;
    // The first period, or the whole run when it is shorter, is generated event by event. Longer
    // runs are put together from it below.
    Bytes source, copy;
    AddPlainEvents(std::min(count, kPeriod), source, copy);
    if (count > kPeriod) {
        // Separate copies are needed because a vector must not insert a range of itself: growing
        // would invalidate the iterators being read.
        const Bytes periodSource = source;
        const Bytes periodCopy = copy;
        // Starts at two periods since the first is already there. For 80,000 events the loop adds
        // 37 more, which makes 38 periods or 79,800 events, and the call after it adds the
        // remaining 200.
        for (unsigned done = 2 * kPeriod; done <= count; done += kPeriod) {
            source.insert(source.end(), periodSource.begin(), periodSource.end());
            copy.insert(copy.end(), periodCopy.begin(), periodCopy.end());
        }
        // Counting from 0 again gives the right events, as the pattern starts over at each whole
        // period. A remainder of 0 adds nothing.
        AddPlainEvents(count % kPeriod, source, copy);
    }
    // Whatever the last generated event was, the run ends with running status 0x91 and two data
    // bytes to a message. Cases that append bytes without a status after a run depend on this.
    const Bytes end {0x00, 0x91, 0x01, 0x02};
    source.insert(source.end(), end.begin(), end.end());
    copy.insert(copy.end(), end.begin(), end.end());
    return {source, copy};
}

// A test name from a case's description.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& param)
{
    // gtest accepts only letters, digits and underscores in these names and wants them unique
    // within a suite. Two descriptions that differ only in punctuation would become the same name,
    // so new cases need wording that differs in its letters or digits.
    std::string name = param.param.name;
    for (char& c : name) {
        // The cast matters where char is signed: passing a negative value to isalnum is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// A run of count lyrics of the largest two-byte delta time, 16,383 ticks
// each, as a track holds them after the marker.
Bytes TimedLyrics(unsigned count)
{
    // The result has neither a marker nor an end of track; the caller adds what its case needs.
    Bytes lyrics;
    for (unsigned i = 0; i < count; ++i)
        lyrics = Join({lyrics, Lyric(0x3FFF, "la")});
    return lyrics;
}

// More than a read buffer's worth, so that the data streams through it.
constexpr std::size_t kBigTextSize = kStreamBufferSize + 44 * 1024;
// 200 lyrics of 16,383 ticks: 3,276,600 ticks, more than 2^21.
constexpr unsigned kManyLyrics = 200;
// A variable-length number of three bytes ends at 2^21 - 1, or 2,097,151, so the sum of these
// lyrics needs a fourth byte once it is merged into one delta time.
constexpr std::uint32_t kManyLyricsTime = kManyLyrics * 0x3FFF;

// Each entry pairs a source with the exact bytes its copy must have. A removed lyric's time is
// added to the next event that is kept, and the sum is written in its shortest form: 100 + 40 =
// 140 becomes 0x81 0x0C, and 16,300 + 128 = 16,428 becomes 0x81 0x80 0x2C. Time also passes over a
// dropped system byte: 3 + 10 + 5 gives a note at 18.
std::vector<CopyCase> CopyCases()
{
    // 200 bytes are past the 127 that a one-byte length can state, so the meta event has to be
    // written with the length 0x81 0x48.
    const Bytes longText(200, 'x');
    // Short enough to build for every process. The entries below that use these two are built
    // eagerly; those with a function have to call PlainRun again, since only a lambda without
    // captures converts to a function pointer.
    const auto [runSource, runCopy] = PlainRun(60);
    return {
        {"a lyric-only track hands more than 2^21 ticks to its end of track",
         +[] {
             // The second track has no event left but its end of track, so the whole sum and the 5
             // ticks of its own must arrive there. The marker sits in the first track, out of the
             // way of the lyrics.
             return Join({Header(1, 2), Track(Join({Marker(), EndOfTrack()})),
                          Track(Join({TimedLyrics(kManyLyrics), EndOfTrack(5)}))});
         },
         Join({Header(1, 2), Track(Join({Marker(), EndOfTrack()})), Track(EndOfTrack(kManyLyricsTime + 5))})},
        {"more than 2^21 ticks of lyrics inside a run go to the note after them",
         +[] {
             // The note's own 7 ticks are added to the 3,276,600 of the lyrics. The second run
             // begins with a status of its own and so must come out unchanged after the long
             // delta.
             const Bytes run = PlainRun(60).first;
             return MakerFile(Join({run, TimedLyrics(kManyLyrics), NoteOn(7, 60, 64), run}));
         },
         MakerFile(Join({runCopy, NoteOn(kManyLyricsTime + 7, 60, 64), runCopy}))},
        {"a lyric-only track without an end keeps none of its events",
         +[] {
             // With no event after the lyrics there is nothing to take their time, so it is
             // dropped. The copy still holds the second track, with a length of 0.
             return Join({Header(1, 2), Track(Join({Marker(), EndOfTrack()})), Track(TimedLyrics(kManyLyrics))});
         },
         Join({Header(1, 2), Track(Join({Marker(), EndOfTrack()})), Track({})})},
        {"the marker at the end of a meta event larger than a read buffer is found",
         +[] {
             // The filler puts the marker more than a buffer's length behind the event's head, so
             // the search has to go on while the text is streamed and not look at its first part
             // alone.
             return InOneTrack(
                 Join({Meta(0, 0x01, Join({Bytes(kBigTextSize, 'y'), Text("(C)Tunari")})), EndOfTrack()}));
         },
         +[] {
             // The same bytes as the source: a text event is copied unchanged whatever its size.
             // Built a second time so that the table holds neither copy until a test asks.
             return InOneTrack(
                 Join({Meta(0, 0x01, Join({Bytes(kBigTextSize, 'y'), Text("(C)Tunari")})), EndOfTrack()}));
         }},
        {"the marker in a lyric larger than a read buffer is found",
         +[] {
             // The marker must be noticed although the event that holds it is not copied. The
             // lyric's 3 ticks go to the note, which moves from 4 to 7.
             return InOneTrack(
                 Join({Lyric(3, "(C)Tunari" + std::string(kBigTextSize, 'z')), NoteOn(4, 60, 64), EndOfTrack()}));
         },
         InOneTrack(Join({NoteOn(7, 60, 64), EndOfTrack()}))},
        {"a run of plain events crossing the read buffers' edges", MakerFile(runSource), MakerFile(runCopy)},
        {"a run of plain events longer than the largest read buffer", +[] { return MakerFile(PlainRun(80000).first); },
         +[] { return MakerFile(PlainRun(80000).second); }},
        {"lyrics without time at the very start and end of a run are dropped",
         MakerFile(Join({Lyric(0, "first"), runSource, Lyric(0, "last")})), MakerFile(runCopy)},
        {"a lyric with time at the end of a run hands it to the run after it",
         MakerFile(Join({runSource, Lyric(3, "la"), runSource})),
         // The run after it starts with a delta of 480 (0x83 0x60).
         MakerFile(Join({runCopy, Bytes {0x83, 0x63}, Bytes(runCopy.begin() + 2, runCopy.end())}))},
        {"lyrics with two-byte lengths, shortest or not, inside a run hand their time on",
         MakerFile(Join({runSource, Lyric(3, std::string(200, 'o')), Bytes {0x04, 0xFF, 0x05, 0x80, 0x02, 'l', 'a'},
                         Bytes {0x05, 0xFF, 0x05, 0x81, 0x00}, Bytes(0x80, 'x'), NoteOn(6, 60, 64), runSource})),
         MakerFile(Join({runCopy, NoteOn(18, 60, 64), runCopy}))},
        {"a lyric whose text reaches past the read buffers inside a run",
         MakerFile(Join({runSource, Lyric(0, std::string(70, 'o')), runSource})), MakerFile(Join({runCopy, runCopy}))},
        // Each followed by a run, so that the events lie well inside the
        // read buffer, where the fast path takes them.
        {"a merged delta grows to two bytes inside a run under running status",
         MakerFile(Join({Bytes {0x00, 0x92, 0x30, 0x40}, Lyric(100, "la"), Bytes {0x28, 0x31, 0x40, 0x00, 0x32, 0x40},
                         runSource})),
         MakerFile(
             Join({Bytes {0x00, 0x92, 0x30, 0x40, 0x81, 0x0C, 0x92, 0x31, 0x40, 0x00, 0x92, 0x32, 0x40}, runCopy}))},
        {"a merged two-byte delta grows to three bytes inside a run",
         MakerFile(Join({Bytes {0x00, 0x92, 0x30, 0x40}, Lyric(16300, "la"), Bytes {0x81, 0x00, 0x31, 0x40},
                         Bytes {0x81, 0x00, 0x32, 0x40}, runSource})),
         MakerFile(
             Join({Bytes {0x00, 0x92, 0x30, 0x40, 0x81, 0x80, 0x2C, 0x92, 0x31, 0x40, 0x81, 0x00, 0x92, 0x32, 0x40},
                   runCopy}))},
        {"consecutive timed lyrics inside a run add up",
         MakerFile(Join(
             {runSource, Lyric(10, "a"), Lyric(20, "b"), Lyric(0, "c"), Bytes {0x05, 0x91, 0x30, 0x40}, runSource})),
         MakerFile(Join({runCopy, Bytes {0x23, 0x91, 0x30, 0x40}, runCopy}))},
        {"a timed lyric hands its time to a meta event inside a run",
         MakerFile(Join({runSource, Lyric(7, "a"), Meta(1, 0x01, Text("t")), runSource})),
         MakerFile(Join({runCopy, Meta(8, 0x01, Text("t")), runCopy}))},
        {"a two-byte delta in a longer form than needed is shortened inside a run",
         MakerFile(Join({Bytes {0x00, 0x92, 0x30, 0x40, 0x80, 0x05, 0x31, 0x40, 0x81, 0x05, 0x32, 0x40}, runSource})),
         MakerFile(
             Join({Bytes {0x00, 0x92, 0x30, 0x40, 0x05, 0x92, 0x31, 0x40, 0x81, 0x05, 0x92, 0x32, 0x40}, runCopy}))},
        {"file without lyrics is copied byte for byte",
         MakerFile(Join({NoteOn(0, 60, 64), NoteOn(96, 60, 0), Meta(0, 0x01, Text("verse"))})),
         MakerFile(Join({NoteOn(0, 60, 64), NoteOn(96, 60, 0), Meta(0, 0x01, Text("verse"))}))},
        {"lyric time goes to the next event", MakerFile(Join({Lyric(10, "Hel"), NoteOn(5, 60, 64)})),
         MakerFile(NoteOn(15, 60, 64))},
        {"consecutive lyric times add up", MakerFile(Join({Lyric(10, "a"), Lyric(20, "b"), NoteOn(5, 60, 64)})),
         MakerFile(NoteOn(35, 60, 64))},
        {"lyric before end of track gives its time to end of track",
         InOneTrack(Join({Marker(), Lyric(7, "x"), EndOfTrack()})), InOneTrack(Join({Marker(), EndOfTrack(7)}))},
        {"merged delta grows to two bytes and the length counts it",
         MakerFile(Join({Lyric(100, "la"), NoteOn(40, 60, 64)})), MakerFile(Join({Bytes {0x81, 0x0C}, kNoteOn}))},
        {"running status gets its status byte back",
         MakerFile(Join({Bytes {0x00}, kNoteOn, Bytes {0x00, 0x3C, 0x00, 0x10, 0x3E, 0x7F}})),
         MakerFile(Join({Bytes {0x00}, kNoteOn, Bytes {0x00, 0x90, 0x3C, 0x00, 0x10, 0x90, 0x3E, 0x7F}}))},
        {"running status carries across meta and system exclusive events",
         MakerFile(Join({Bytes {0x00}, kNoteOn, Meta(0, 0x01, Text("t")), Bytes {0x00, 0xF0, 0x01, 0xF7},
                         Bytes {0x00, 0x3C, 0x00}})),
         MakerFile(Join({Bytes {0x00}, kNoteOn, Meta(0, 0x01, Text("t")), Bytes {0x00, 0xF0, 0x01, 0xF7},
                         Bytes {0x00, 0x90, 0x3C, 0x00}}))},
        {"running status under a one-byte message",
         MakerFile(Bytes {0x00, 0xC1, 0x05, 0x00, 0x06, 0x00, 0xD1, 0x40, 0x00, 0x41}),
         MakerFile(Bytes {0x00, 0xC1, 0x05, 0x00, 0xC1, 0x06, 0x00, 0xD1, 0x40, 0x00, 0xD1, 0x41})},
        {"delta times are written in their shortest form",
         MakerFile(Join({Bytes {0x80, 0x00}, kNoteOn, Bytes {0x81, 0x00}, kNoteOn, Bytes {0x80, 0xFF, 0x7F}, kNoteOn})),
         MakerFile(Join({Bytes {0x00}, kNoteOn, Bytes {0x81, 0x00}, kNoteOn, Bytes {0xFF, 0x7F}, kNoteOn}))},
        {"a track declared one byte short still reads its last event whole",
         Join({Header(0, 1),
               TrackDeclared(static_cast<std::uint32_t>(Join({Marker(), EndOfTrack()}).size() - 1),
                             Join({Marker(), EndOfTrack()}))}),
         InOneTrack(Join({Marker(), EndOfTrack()}))},
        {"chunk signatures and header length are not examined",
         Join({Text("RIFF"), Bytes {0, 0, 0, 7, 0, 0, 0, 1, 0, 96}, Text("XTrk"), Bytes {0, 0, 0, 0x11}, Marker(),
               EndOfTrack()}),
         Join({Text("RIFF"), Bytes {0, 0, 0, 7, 0, 0, 0, 1, 0, 96}, Text("XTrk"), Bytes {0, 0, 0, 0x11}, Marker(),
               EndOfTrack()})},
        {"bytes after the last declared track are left out",
         Join({MakerFile(NoteOn(0, 60, 64)), Text("trailing junk")}), MakerFile(NoteOn(0, 60, 64))},
        {"format 1 tracks are walked in order, lyrics removed in each",
         Join({Header(1, 2), Track(Join({Marker(), Lyric(3, "one"), EndOfTrack(4)})),
               Track(Join({Lyric(1, "two"), NoteOn(2, 62, 1), Lyric(0, "three"), EndOfTrack()}))}),
         Join({Header(1, 2), Track(Join({Marker(), EndOfTrack(7)})), Track(Join({NoteOn(3, 62, 1), EndOfTrack()}))})},
        {"a long meta event passes intact with its two-byte length", MakerFile(Meta(0, 0x01, longText)),
         MakerFile(Meta(0, 0x01, longText))},
        {"a meta length stored longer than needed is shortened",
         MakerFile(Bytes {0x00, 0xFF, 0x01, 0x80, 0x03, 'a', 'b', 'c'}), MakerFile(Meta(0, 0x01, Text("abc")))},
        {"system exclusive passes unchanged", MakerFile(Bytes {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}),
         MakerFile(Bytes {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})},
        {"a divided system exclusive and its escape continuation pass unchanged",
         MakerFile(
             Join({Bytes {0x00, 0xF0, 0x03, 0x43, 0x12, 0x00}, Lyric(5, "la"), Bytes {0x10, 0xF7, 0x02, 0x43, 0xF7}})),
         MakerFile(Bytes {0x00, 0xF0, 0x03, 0x43, 0x12, 0x00, 0x15, 0xF7, 0x02, 0x43, 0xF7})},
        {"a long system exclusive whose length holds 0xF7 passes unchanged",
         MakerFile(Join({Bytes {0x00, 0xF0, 0xF7, 0x00}, Bytes(0x3B80 - 1, 0x11), Bytes {0xF7}})),
         MakerFile(Join({Bytes {0x00, 0xF0, 0xF7, 0x00}, Bytes(0x3B80 - 1, 0x11), Bytes {0xF7}}))},
        {"other system statuses are dropped and hand their time on",
         MakerFile(Join({Lyric(3, "a"), Bytes {0x0A, 0xF4}, NoteOn(5, 60, 64)})), MakerFile(NoteOn(18, 60, 64))},
        {"a lyric's time stays in its own track",
         Join(
             {Header(1, 2), Track(Join({Marker(), Lyric(50, "end")})), Track(Join({NoteOn(5, 60, 64), EndOfTrack()}))}),
         Join({Header(1, 2), Track(Marker()), Track(Join({NoteOn(5, 60, 64), EndOfTrack()}))})},
        {"the marker in a lyric event is found, the lyric still removed",
         InOneTrack(Join({Lyric(0, "(C)Tunari"), NoteOn(4, 60, 64), EndOfTrack()})),
         InOneTrack(Join({NoteOn(4, 60, 64), EndOfTrack()}))},
        {"a long track keeps its length right",
         +[] {
             // The text alone is 150,000 bytes, 0x0249F0, so the track's length field needs its
             // third byte and the event's own length takes three bytes too. The lyrics on both
             // sides have no time: they must shorten the track's length without changing a delta.
             return MakerFile(Join({Lyric(0, "la"), Meta(0, 0x01, Bytes(150000, 'y')), Lyric(0, "la")}));
         },
         +[] { return MakerFile(Meta(0, 0x01, Bytes(150000, 'y'))); }},
        {"the marker is found after a false start", MakerFile(Meta(0, 0x03, Text("((C)(C)Tunari 1998"))),
         MakerFile(Meta(0, 0x03, Text("((C)(C)Tunari 1998")))},
        {"the marker is found after one more parenthesis",
         InOneTrack(Join({Meta(0, 0x01, Text("((C)Tunari")), EndOfTrack()})),
         InOneTrack(Join({Meta(0, 0x01, Text("((C)Tunari")), EndOfTrack()}))},
        {"the marker is found after a false start of four letters",
         InOneTrack(Join({Meta(0, 0x01, Text("(C)Tuna(C)Tunari")), EndOfTrack()})),
         InOneTrack(Join({Meta(0, 0x01, Text("(C)Tuna(C)Tunari")), EndOfTrack()}))},
        {"the marker found only in a later track is found",
         Join({Header(1, 2), Track(Join({Lyric(0, "one"), EndOfTrack()})),
               Track(Join({Meta(0, 0x01, Text("(C)Tunari")), EndOfTrack()}))}),
         Join({Header(1, 2), Track(EndOfTrack()), Track(Join({Meta(0, 0x01, Text("(C)Tunari")), EndOfTrack()}))})},
        {"a system exclusive length in a longer form is kept byte for byte",
         MakerFile(Join({Bytes {0x00, 0xF0, 0x80, 0x03, 0x7E, 0x09, 0xF7}, Lyric(0, "x"),
                         Bytes {0x00, 0xF7, 0x80, 0x80, 0x01, 0xF7}})),
         MakerFile(Bytes {0x00, 0xF0, 0x80, 0x03, 0x7E, 0x09, 0xF7, 0x00, 0xF7, 0x80, 0x80, 0x01, 0xF7})},
        {"256 tracks are all read", +[] { return ManyTracks(256, true); }, +[] { return ManyTracks(256, false); }},
        {"300 tracks are all read", +[] { return ManyTracks(300, true); }, +[] { return ManyTracks(300, false); }},
        {"a last track that ends at the end of the file in a channel message",
         Join({Header(0, 1), Track(Join({Marker(), Lyric(2, "x"), Bytes {0x01, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0x40}}))}),
         Join({Header(0, 1), Track(Join({Marker(), Bytes {0x03, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x40}}))})},
        {"a last track that ends at the end of the file in a one-byte message",
         Join({Header(0, 1), Track(Join({Marker(), Bytes {0x00, 0xC0, 0x05}}))}),
         Join({Header(0, 1), Track(Join({Marker(), Bytes {0x00, 0xC0, 0x05}}))})},
    };
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of CopyCase.
// With it a failure shows the case's description in place of a dump of the object's bytes.
void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTest, WritesTheExpectedCopy)
{
    // Default options: the marker is required and no lyrics are exported, so this covers the plain
    // path from source to copy.
    const ConversionRun run = RunConversion(*GetParam().source);
    ASSERT_EQ(run.outcome.result, FileResult::Converted) << static_cast<int>(run.outcome.reason);
    // Stops the test here when there is no copy, as the next line dereferences it.
    ASSERT_TRUE(run.copy);
    EXPECT_EQ(*run.copy, *GetParam().expected);
    // The comparison covers the whole output folder, so a leftover working file or an unwanted
    // text file fails the test as well.
    EXPECT_EQ(run.outputEntries, std::vector<std::string> {"song.mid"});
    EXPECT_EQ(run.state.convertedCount, 1);
}

// With the lyrics exported, lyric and meta events take the careful path.
TEST_P(CopyTest, WritesTheSameCopyWithTheLyricsExported)
{
    // The copy must not depend on this option, so the expected bytes are the same as without it.
    const ConversionRun run = RunConversion(*GetParam().source, {.exportLyrics = true});
    ASSERT_EQ(run.outcome.result, FileResult::Converted) << static_cast<int>(run.outcome.reason);
    // Compares the optional itself, so a missing copy counts as a difference and needs no check
    // before it.
    EXPECT_EQ(run.copy, *GetParam().expected);
    // The table holds no expected lyrics, so they come from the plain converter, whose copies are
    // checked against the same table below.
    EXPECT_EQ(run.text, oracle::PlainConvert(*GetParam().source, false).lyrics);
}

TEST_P(CopyTest, WritesTheSameWhereverTheReadBuffersEnd)
{
    // Buffers this small end many times within a run and within longer events. The sizes are not
    // multiples of one another, so the edges fall at different places in the event heads from one
    // size to the next.
    for (std::size_t size : {std::size_t {32}, std::size_t {33}, std::size_t {47}, std::size_t {100}}) {
        EXPECT_EQ(FilterWithReadBuffer(*GetParam().source, size), *GetParam().expected) << "buffers of " << size;
        // The walk is repeated with lyrics exported because lyric and meta events then take
        // another path, which has to cope with the same buffer edges.
        const WalkRun exported = WalkWithReadBuffer(*GetParam().source, size, true);
        EXPECT_EQ(exported.result.end, FilterEnd::Complete) << "buffers of " << size << ", lyrics exported";
        EXPECT_EQ(exported.copy, *GetParam().expected) << "buffers of " << size << ", lyrics exported";
    }
}

// The tests' plain converter is held to the same cases.
TEST_P(CopyTest, ThePlainConverterWritesTheSame)
{
    // Other tests take this converter's output as the expected result. Checking it against the
    // table's hand-written bytes keeps those tests from agreeing with a reference that is itself
    // wrong.
    const oracle::PlainResult plain = oracle::PlainConvert(*GetParam().source, false);
    EXPECT_EQ(plain.outcome, oracle::Outcome::Converted);
    EXPECT_EQ(plain.copy, *GetParam().expected);
}

// Each entry of the table goes through every CopyTest above, so a new entry has to satisfy all of
// them: both export settings, the small buffers and the plain converter.
INSTANTIATE_TEST_SUITE_P(Conversion, CopyTest, testing::ValuesIn(CopyCases()), CaseName<CopyCase>);

// A source that must leave no copy, with the reason expected. The last three fields are given only
// for damaged files and keep their defaults for refused ones.
struct OutcomeCase {
    const char* name;
    SharedBytes source;
    FileResult result;
    OutcomeReason reason;
    Damage damage = Damage::None;
    // Counted in bytes from the start of the file, not of the track. Where the data runs out it
    // equals the file's size.
    std::uint64_t damageOffset = 0;
    // Counted from 1. It is 0 when the damage lies in the file header, before any track.
    unsigned track = 0;
};

std::vector<OutcomeCase> OutcomeCases()
{
    const Bytes eot = EndOfTrack();
    // Declares 20 bytes but holds 15, the 13 of the marker event and 2 more, so the file ends
    // after a note's status and before its data.
    const Bytes shortTrack = Join({Header(0, 1), TrackDeclared(20, Join({Marker(), Bytes {0x00, 0x90}}))});
    // Here the track's length is right and the event's is not: the system exclusive claims 16
    // bytes and only 2 follow.
    const Bytes openSysex = Join({Header(0, 1), Track(Join({Marker(), Bytes {0x00, 0xF0, 0x10, 0x01, 0x02}}))});
    // The text event claims 9 bytes and the file holds one, so the data ends in the event's body
    // and not in its head.
    const Bytes cutMeta =
        Join({Header(0, 1), TrackDeclared(30, Join({Marker(), Bytes {0x00, 0xFF, 0x01, 0x09, 'a'}}))});
    // The offsets are sums of what lies before the damage: 14 bytes of file header, 8 of track
    // header and 13 of the marker event, so the event after the marker starts at 35. A delta time
    // that is too long is reported at its fifth byte, 35 + 4. A missing status is reported at the
    // byte after the delta, 35 + 1. A merged delta that is too large is reported where the next
    // event starts, past the lyric's 8 bytes.
    return {
        {"a marker split across two events is not found when the second is larger than a read buffer",
         +[] {
             // The two halves would form the marker if the texts were joined. The search has to
             // start afresh with each event, also when the second one is streamed and not held in
             // the buffer as a whole.
             return InOneTrack(Join({Meta(0, 0x01, Text("by (C)Tun")),
                                     Meta(0, 0x01, Join({Text("ari"), Bytes(kBigTextSize, 'x')})), EndOfTrack()}));
         },
         FileResult::Refused, OutcomeReason::NotMakerFile},
        {"a marker split across a small event and a larger lyric is not found",
         +[] {
             // The same split, with the second half in an event that is removed from the copy and
             // therefore handled differently from one that is kept.
             return InOneTrack(
                 Join({Meta(0, 0x02, Text("(C)T")), Lyric(0, "unari" + std::string(kBigTextSize, 'l')), EndOfTrack()}));
         },
         FileResult::Refused, OutcomeReason::NotMakerFile},
        {"format 2 is refused", Join({Header(2, 1), Track(Join({Marker(), eot}))}), FileResult::Refused,
         OutcomeReason::FormatTwoOrHigher},
        {"format 0x0102 is refused by its low byte", Join({Header(0x0102, 1), Track(Join({Marker(), eot}))}),
         FileResult::Refused, OutcomeReason::FormatTwoOrHigher},
        {"format 2 is refused before the rest is read", Join({Header(2, 1), Bytes {1, 2}}), FileResult::Refused,
         OutcomeReason::FormatTwoOrHigher},
        {"a file without the marker is refused", InOneTrack(Join({Meta(0, 0x02, Text("(C)Someone")), eot})),
         FileResult::Refused, OutcomeReason::NotMakerFile},
        {"the marker in another case is not found", InOneTrack(Join({Meta(0, 0x02, Text("(c)Tunari")), eot})),
         FileResult::Refused, OutcomeReason::NotMakerFile},
        {"a marker one letter short at the very end of the data is not found",
         InOneTrack(Join({Meta(0, 0x01, Text("by (C)Tunar")), Meta(0, 0x01, Text("i")), eot})), FileResult::Refused,
         OutcomeReason::NotMakerFile},
        {"a marker split across two events is not found",
         InOneTrack(Join({Meta(0, 0x01, Text("(C)T")), Meta(0, 0x01, Text("unari")), eot})), FileResult::Refused,
         OutcomeReason::NotMakerFile},
        {"the marker outside meta data is not found",
         InOneTrack(Join({Bytes {0x00, 0xF0, 0x0A}, Text("(C)Tunari"), Bytes {0xF7}, eot})), FileResult::Refused,
         OutcomeReason::NotMakerFile},
        {"zero tracks are refused without the marker", Header(0, 0), FileResult::Refused, OutcomeReason::NotMakerFile},
        {"a file cut inside its header is damaged", Bytes {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, FileResult::Failed,
         OutcomeReason::Damaged, Damage::EndsInHeader, 10, 0},
        {"a file cut inside a track header is damaged", Join({Header(0, 1), Text("MTr")}), FileResult::Failed,
         OutcomeReason::Damaged, Damage::EndsInTrackHeader, 17, 1},
        {"a short track is damaged", shortTrack, FileResult::Failed, OutcomeReason::Damaged, Damage::EndsInsideTrack,
         shortTrack.size(), 1},
        {"a missing second track is damaged", Join({Header(1, 2), Track(Join({Marker(), eot}))}), FileResult::Failed,
         OutcomeReason::Damaged, Damage::EndsInTrackHeader, 14 + 8 + 13 + 4, 2},
        {"a system exclusive running past the end is damaged", openSysex, FileResult::Failed, OutcomeReason::Damaged,
         Damage::EndsInsideTrack, openSysex.size(), 1},
        {"a meta event cut off is damaged", cutMeta, FileResult::Failed, OutcomeReason::Damaged,
         Damage::EndsInsideTrack, cutMeta.size(), 1},
        {"a delta time of five bytes is damaged",
         InOneTrack(Join({Marker(), Bytes {0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}, eot})), FileResult::Failed,
         OutcomeReason::Damaged, Damage::DeltaTooLong, 14 + 8 + 13 + 4, 1},
        {"a meta length of five bytes is damaged",
         InOneTrack(Join({Marker(), Bytes {0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}, eot})), FileResult::Failed,
         OutcomeReason::Damaged, Damage::LengthTooLong, 14 + 8 + 13 + 7, 1},
        {"a merged delta past the largest delta time is damaged",
         InOneTrack(Join({Marker(), Lyric(0x0FFFFFFF, "a"), NoteOn(1, 60, 64), eot})), FileResult::Failed,
         OutcomeReason::Damaged, Damage::DeltaTooLarge, 14 + 8 + 13 + 8, 1},
        {"an event before any status is damaged", InOneTrack(Join({Marker(), Bytes {0x00, 0x3C, 0x40}, eot})),
         FileResult::Failed, OutcomeReason::Damaged, Damage::MissingStatus, 14 + 8 + 13 + 1, 1},
        {"running status does not reach into the next track",
         Join({Header(1, 2), Track(Join({Marker(), NoteOn(0, 60, 64), eot})),
               Track(Join({Bytes {0x00, 0x3C, 0x00}, eot}))}),
         FileResult::Failed, OutcomeReason::Damaged, Damage::MissingStatus, 14 + 8 + 21 + 8 + 1, 2},
    };
}

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutcomeTest : public testing::TestWithParam<OutcomeCase> {};

// Shared by both export settings. It checks the outcome and also that nothing stays behind: no
// copy, no other entry in the output folder and no change in the count of converted files.
void ExpectNoCopy(const OutcomeCase& c, const ConversionRun& run)
{
    EXPECT_EQ(run.outcome.result, c.result);
    EXPECT_EQ(run.outcome.reason, c.reason);
    EXPECT_EQ(run.outcome.damage, c.damage);
    // Offset and track are compared only for damaged files, as the table leaves them at their
    // defaults for refused ones.
    if (c.damage != Damage::None) {
        EXPECT_EQ(run.outcome.damageOffset, c.damageOffset);
        EXPECT_EQ(run.outcome.track, c.track);
    }
    EXPECT_FALSE(run.copy);
    // Calling front() is fine here because gtest evaluates the streamed message only when the
    // check fails, and then the list has an entry.
    EXPECT_TRUE(run.outputEntries.empty()) << run.outputEntries.front();
    EXPECT_EQ(run.state.convertedCount, 0);
}

TEST_P(OutcomeTest, KeepsNoCopy)
{
    const OutcomeCase& c = GetParam();
    for (bool exportLyrics : {false, true}) {
        // ExpectNoCopy reports failures at its own lines, so the trace is what tells the two
        // rounds apart.
        SCOPED_TRACE(exportLyrics ? "lyrics exported" : "lyrics not exported");
        const ConversionRun run = RunConversion(*c.source, {.exportLyrics = exportLyrics});
        ExpectNoCopy(c, run);
    }
}

TEST_P(OutcomeTest, ThePlainConverterEndsTheSame)
{
    const OutcomeCase& c = GetParam();
    const oracle::PlainResult plain = oracle::PlainConvert(*c.source, false);
    // The plain converter has its own outcome type. The two refusals are mapped by their reason,
    // and the remaining cases in the table are the damaged ones.
    const oracle::Outcome expected = c.reason == OutcomeReason::FormatTwoOrHigher ? oracle::Outcome::FormatRefused
        : c.reason == OutcomeReason::NotMakerFile                                 ? oracle::Outcome::NotMakerFile
                                                                                  : oracle::Outcome::Damaged;
    EXPECT_EQ(plain.outcome, expected);
    EXPECT_EQ(plain.damage, c.damage);
    if (c.damage != Damage::None) {
        EXPECT_EQ(plain.damageOffset, c.damageOffset);
        EXPECT_EQ(plain.track, c.track);
    }
}

INSTANTIATE_TEST_SUITE_P(Conversion, OutcomeTest, testing::ValuesIn(OutcomeCases()), CaseName<OutcomeCase>);

// Holds its bytes directly, without SharedBytes, as each head is only a few bytes long and the
// file around it is built in the test.
struct CutCase {
    const char* name;
    Bytes head; // the event's head as far as the file holds it
};

// A file cut inside the head of its last event, after a run of plain events
// long enough that the walk takes most of them on its fast path.
Bytes CutAfterARun(const Bytes& head)
{
    const Bytes run = PlainRun(60).first;
    // The declared length is far more than the file holds, so the track can end only by running
    // out of data. That makes even the case with an empty head damaged: the cut falls cleanly
    // between two events, but the track still promises more.
    return Join({Header(0, 1), TrackDeclared(100000, Join({Marker(), run, head}))});
}

std::vector<CutCase> CutCases()
{
    // Each head stops at another point where the walk needs one more byte. {0x05, 0x30} relies on
    // the status 0x91 that the run ends with, which makes 0x30 the first of two data bytes. The
    // last entry holds a complete delta and a dropped system byte, then stops inside the delta
    // that follows.
    return {
        {"at the start of an event", {}},
        {"inside a two-byte delta time", {0x81}},
        {"inside a four-byte delta time", {0x81, 0x80, 0x80}},
        {"after a delta time", {0x05}},
        {"after a channel status", {0x05, 0x92}},
        {"after the first of two data bytes", {0x05, 0x92, 0x30}},
        {"after a one-byte message's status", {0x05, 0xC2}},
        {"after the first data byte under running status", {0x05, 0x30}},
        {"after a meta status", {0x00, 0xFF}},
        {"after a meta type", {0x00, 0xFF, 0x01}},
        {"inside a meta length", {0x00, 0xFF, 0x01, 0x81}},
        {"inside a meta length in a longer form", {0x00, 0xFF, 0x01, 0x80}},
        {"after a lyric's type", {0x00, 0xFF, 0x05}},
        {"after a lyric's length", {0x00, 0xFF, 0x05, 0x04}},
        {"after a system exclusive status", {0x00, 0xF0}},
        {"inside a system exclusive length", {0x00, 0xF0, 0x82}},
        {"inside an escape's length", {0x00, 0xF7, 0x80, 0x80}},
        {"after a dropped system byte's delta time", {0x83, 0x00, 0xF8, 0x81}},
    };
}

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutTest : public testing::TestWithParam<CutCase> {};

// The damage shows at the end of the file, however far the read buffers'
// edges lie from the cut and whether the lyrics are exported or not.
TEST_P(CutTest, IsDamagedAtTheEndOfTheFile)
{
    const Bytes source = CutAfterARun(GetParam().head);
    for (bool exportLyrics : {false, true}) {
        const ConversionRun run = RunConversion(source, {.exportLyrics = exportLyrics});
        EXPECT_EQ(run.outcome.reason, OutcomeReason::Damaged) << "export " << exportLyrics;
        EXPECT_EQ(run.outcome.damage, Damage::EndsInsideTrack) << "export " << exportLyrics;
        // Damage is reported where the missing byte would have been, which is the file's size, and
        // not at the start of the event that was cut.
        EXPECT_EQ(run.outcome.damageOffset, source.size()) << "export " << exportLyrics;
        EXPECT_FALSE(run.copy);
        // 48 consecutive sizes, 32 to 79, move the last buffer edge around relative to the cut. An
        // error that occurs only when a head is split at one particular byte would be missed with
        // a few chosen sizes.
        for (std::size_t size = 32; size < 32 + 48; ++size) {
            const WalkRun walk = WalkWithReadBuffer(source, size, exportLyrics);
            EXPECT_EQ(walk.result.end, FilterEnd::Damaged) << "buffers of " << size;
            EXPECT_EQ(walk.result.damage, Damage::EndsInsideTrack) << "buffers of " << size;
            EXPECT_EQ(walk.result.damageOffset, source.size()) << "buffers of " << size;
        }
    }
    // The plain converter has to place the damage at the same offset, so that the two can be
    // compared on damaged files too.
    const oracle::PlainResult plain = oracle::PlainConvert(source, false);
    EXPECT_EQ(plain.damage, Damage::EndsInsideTrack);
    EXPECT_EQ(plain.damageOffset, source.size());
}

INSTANTIATE_TEST_SUITE_P(Conversion, CutTest, testing::ValuesIn(CutCases()), CaseName<CutCase>);

// Absolute times of the note messages (status, key) in a one-track file.
std::vector<std::pair<std::uint32_t, Bytes>> NoteTimes(const Bytes& file)
{
    // A small reader of its own, so that the times are not checked with the code under test. It
    // expects one track, a status byte on every note message, meta events shorter than 128 bytes
    // and no system exclusive events.
    std::vector<std::pair<std::uint32_t, Bytes>> notes;
    std::uint32_t time = 0;
    // Skips the 14 bytes of the file header and the 8 of the track header, neither of which is
    // examined.
    std::size_t at = 22;
    while (at < file.size()) {
        std::uint32_t delta = 0;
        // Seven bits from each byte, highest first, for as long as the top bit is set: 0x83 0x60
        // gives 3 * 128 + 96 = 480. The index moves on in the condition, so the body and the test
        // look at the same byte.
        do
            delta = delta * 128 + (file[at] & 0x7F);
        while (file[at++] & 0x80);
        time += delta;
        const unsigned char status = file[at++];
        if (status == 0xFF) {
            // At this point the index is at the meta type, with the one-byte length after it. The
            // step passes both and the text, but the event's delta has already been added to the
            // time.
            at += 2 + file[at + 1];
        } else if (status >= 0xF1) {
            // These statuses are taken as single bytes without data. Their delta was added above,
            // so the notes after them keep their true times.
            continue;
        } else {
            notes.push_back({time, Bytes {status, file[at]}});
            at += 2;
        }
    }
    return notes;
}

TEST(SystemBytes, DroppedBetweenALyricAndTheNotesLeaveTheNotesAtTheirTimes)
{
    const Bytes source = ReadBytes(ODELIX_FIXTURES "/system_bytes_between_lyric_and_notes.mid");
    const ConversionRun run = RunConversion(source);
    ASSERT_TRUE(run.copy);
    const auto before = NoteTimes(source);
    // Must stop the test when it fails, as the next line reads the first element. It also shows
    // that the reader made sense of the file before its result is used as the reference.
    ASSERT_EQ(before.size(), 2u);
    // The first note comes at 43 ticks, the sum of the seven deltas up to it. Any delta that was
    // dropped along with its event would make the copy's note come earlier.
    EXPECT_EQ(before[0].first, 10u + 3 + 4 + 5 + 6 + 7 + 8);
    // Compares status and key along with the times, so a note that was lost, moved or altered
    // fails here.
    EXPECT_EQ(NoteTimes(*run.copy), before);
    // Counts over the whole file, headers and lengths included. This works as long as the fixture
    // holds none of these values elsewhere; channel data bytes cannot, as they stay below 0x80.
    for (int stray : {0xF8, 0xF6, 0xF4, 0xF1, 0xFE})
        EXPECT_EQ(std::count(run.copy->begin(), run.copy->end(), stray), 0) << std::hex << stray;
}

// Each message under running status gains its status byte in the copy, so
// the walk must stop for room in the writer within every run of them.
TEST(DenseRunningStatus, ATrackOfSeveralMebibytesConvertsAsThePlainConverterDoes)
{
    const Bytes source = DenseRunningStatusFile(3 << 20);
    const oracle::PlainResult plain = oracle::PlainConvert(source, false);
    ASSERT_EQ(plain.outcome, oracle::Outcome::Converted);
    // Guards the test's own premise. A three-byte message of delta, key and velocity becomes four
    // bytes with its status, a growth of a third; requiring more than a quarter makes sure the
    // source really consists mostly of such messages.
    ASSERT_GT(plain.copy.size(), source.size() / 4 * 5) << "nearly all of it under running status";

    const ConversionRun run = RunConversion(source);
    EXPECT_EQ(run.outcome.result, FileResult::Converted) << static_cast<int>(run.outcome.reason);
    ASSERT_TRUE(run.copy);
    EXPECT_TRUE(SameBytes(*run.copy, plain.copy)) << "the largest buffers";
    // The same source goes through a second buffer size, 128 KiB, because the places where the
    // walk has to stop for more input or more room move with it.
    EXPECT_TRUE(SameBytes(FilterWithReadBuffer(source, 128 * 1024), plain.copy)) << "the window's buffers";
}

TEST(UnrestrictedMode, KeepsFilesWithoutTheMarker)
{
    // Has no marker, so the same file would be refused under the default options. The lyric is
    // still removed and its 2 ticks are added to the note's 1.
    const Bytes source = InOneTrack(Join({Lyric(2, "la"), NoteOn(1, 60, 64), EndOfTrack()}));
    const ConversionRun run = RunConversion(source, {.unrestricted = true});
    EXPECT_EQ(run.outcome.result, FileResult::Converted);
    ASSERT_TRUE(run.copy);
    EXPECT_EQ(*run.copy, InOneTrack(Join({NoteOn(3, 60, 64), EndOfTrack()})));

    // A header that declares no tracks is refused by default, because there is nowhere for a
    // marker to be. Without that requirement it converts to a copy of the header alone.
    const ConversionRun empty = RunConversion(Header(0, 0), {.unrestricted = true});
    ASSERT_TRUE(empty.copy);
    EXPECT_EQ(*empty.copy, Header(0, 0));
}

TEST(UnrestrictedMode, StillRefusesFormatTwo)
{
    // The option lifts the need for the marker and not the check of the format.
    const ConversionRun run = RunConversion(Join({Header(2, 0)}), {.unrestricted = true});
    EXPECT_EQ(run.outcome.reason, OutcomeReason::FormatTwoOrHigher);
    EXPECT_FALSE(run.copy);
}

TEST(ExistingDestination, StaysAsItWasWhenTheFileIsRefusedOrDamaged)
{
    const Bytes earlier = Text("an earlier copy");
    const Bytes earlierText = Text("earlier lyrics");
    // The three sources fail at different stages: at the header, after all tracks were read
    // without finding the marker, and in the middle of a track. The earlier files must survive
    // each, also when part of a new copy could already have been made.
    const Bytes sources[] = {
        Join({Header(2, 1), Track(Join({Marker(), EndOfTrack()}))}),
        InOneTrack(EndOfTrack()),
        Join({Header(0, 1), TrackDeclared(99, Marker())}),
    };
    for (const Bytes& source : sources) {
        // Lyrics are exported so that the text file is at stake as well as the copy.
        const ConversionRun run = RunConversion(
            source,
            {.unrestricted = false, .exportLyrics = true, .existingCopy = earlier, .existingText = earlierText});
        EXPECT_NE(run.outcome.result, FileResult::Converted);
        EXPECT_EQ(run.copy, earlier);
        EXPECT_EQ(run.text, earlierText);
        // Exactly the two earlier files remain, with no partly written one next to them.
        EXPECT_EQ(run.outputEntries, (std::vector<std::string> {"song.mid", "song.txt"}));
    }
}

TEST(ExistingDestination, IsReplacedByAConvertedCopy)
{
    const Bytes source = MakerFile(NoteOn(0, 60, 64));
    // The earlier copy is far longer than the new one, so writing over it without cutting it off
    // would leave a tail of 0xAA bytes. The source has no lyrics, and the result must therefore
    // equal it exactly.
    const ConversionRun run = RunConversion(source, {.existingCopy = Bytes(100000, 0xAA)});
    EXPECT_EQ(run.copy, source);
    EXPECT_EQ(run.outputEntries, std::vector<std::string> {"song.mid"});
}

TEST(LyricExport, WritesTheRemovedLyricsInOrder)
{
    // The second lyric is empty and must add nothing. The last one is built with Meta from raw
    // bytes: a zero byte, a carriage return and a byte above 0x7F show that the text is neither
    // cut short nor translated.
    const Bytes source = Join({Header(1, 2), Track(Join({Marker(), Lyric(0, "Hel"), Lyric(1, ""), EndOfTrack()})),
                               Track(Join({Lyric(0, "lo"), Meta(0, 0x05, Bytes {0x00, '\r', 0xE4}), EndOfTrack()}))});
    const ConversionRun run = RunConversion(source, {.unrestricted = true, .exportLyrics = true});
    EXPECT_EQ(run.outcome.result, FileResult::Converted);
    // The pieces follow one another across events and tracks with nothing put between them, so
    // "Hel" and "lo" join to "Hello".
    EXPECT_EQ(run.text, (Bytes {'H', 'e', 'l', 'l', 'o', 0x00, '\r', 0xE4}));
    EXPECT_EQ(run.outputEntries, (std::vector<std::string> {"song.mid", "song.txt"}));
}

TEST(LyricExport, LeavesAnEmptyTextFileWhenThereAreNoLyrics)
{
    const ConversionRun run = RunConversion(MakerFile(NoteOn(0, 60, 64)), {.unrestricted = true, .exportLyrics = true});
    // The text is optional, and an absent one does not equal an empty vector. The check therefore
    // asks for a file that exists and is empty.
    EXPECT_EQ(run.text, Bytes {});
}

TEST(LyricExport, LeavesNoTextFileForARefusedFile)
{
    // The track does hold a lyric, so a text file would have had something in it. The format is
    // refused all the same, and neither file may be left.
    const ConversionRun run =
        RunConversion(Join({Header(2, 1), Track(Lyric(0, "la"))}), {.unrestricted = true, .exportLyrics = true});
    EXPECT_FALSE(run.text);
    EXPECT_TRUE(run.outputEntries.empty());
}

TEST(LyricExport, WritesNoTextFileWhenOff)
{
    // The source has a lyric to export, so the missing text file is due to the option and not to a
    // lack of lyrics.
    const ConversionRun run = RunConversion(MakerFile(Lyric(0, "la")), {.unrestricted = true});
    EXPECT_FALSE(run.text);
    EXPECT_EQ(run.outputEntries, std::vector<std::string> {"song.mid"});
}

} // namespace
