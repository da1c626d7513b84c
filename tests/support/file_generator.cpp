#include "tests/support/file_generator.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kMarker = "(C)Tunari";

class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    Bytes File();

private:
    // A whole number from 0 to n - 1.
    unsigned Roll(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
    bool Chance(unsigned percent) { return Roll(100) < percent; }
    unsigned char Byte(unsigned below = 256) { return static_cast<unsigned char>(Roll(below)); }

    // A quantity, now and then in a longer form than needed (at most four bytes).
    void Quantity(Bytes& out, std::uint32_t value);
    std::uint32_t Delta();
    Bytes Text();
    Bytes Track(bool last);
    // Writes an event after its delta time of deltaSize bytes, leaving the
    // size of its head in headSize_ (of the first, for a run of lyrics).
    void Event(Bytes& out, unsigned char& runningStatus, std::size_t deltaSize);
    // Returns where its head ends in out.
    std::size_t MetaEvent(Bytes& out, unsigned char type, const Bytes& data);

    // Where an event lies in the file, and how many bytes its head takes
    // (delta, status, meta type and length).
    struct Place {
        std::size_t start;
        std::size_t head;
        std::size_t size;
    };
    // Cuts the file inside an event's head, or at any distance from an
    // event's start up to a reader's window past its end.
    void CutAtAnEvent(Bytes& file);

    std::mt19937 rng_;
    bool manyTracks_ = false;
    std::vector<Place> places_; // every event's, in file order
    std::size_t headSize_ = 0;
    std::size_t eventsAt_ = 0; // where the track being made starts its events
};

void Generator::Quantity(Bytes& out, std::uint32_t value)
{
    Bytes groups {static_cast<unsigned char>(value & 0x7F)};
    while ((value >>= 7) != 0)
        groups.insert(groups.begin(), static_cast<unsigned char>(0x80 | (value & 0x7F)));
    while (groups.size() < 4 && Chance(8))
        groups.insert(groups.begin(), 0x80);
    out.insert(out.end(), groups.begin(), groups.end());
}

std::uint32_t Generator::Delta()
{
    if (Chance(40))
        return 0;
    if (Chance(5))
        return 0x0FFFFFFF - Roll(3000); // merged with a lyric's time it may grow too large
    if (Chance(15))
        return 100 + Roll(20000); // grows to more bytes when merged
    return Roll(128);
}

Bytes Generator::Text()
{
    const unsigned length = Chance(8) ? 120 + Roll(200) : Roll(12);
    Bytes text;
    for (unsigned i = 0; i < length; ++i)
        text.push_back(Chance(80) ? static_cast<unsigned char>('a' + Roll(26)) : Byte());
    // The marker, whole, as a false start, or one letter short at the end.
    const unsigned marker = Roll(100);
    std::string_view piece;
    if (marker < 8)
        piece = kMarker;
    else if (marker < 11)
        piece = "((C)Tunari";
    else if (marker < 14)
        piece = "(C)Tuna(C)Tunari";
    else if (marker < 18)
        piece = kMarker.substr(0, kMarker.size() - 1);
    else if (marker < 21)
        piece = kMarker.substr(0, 4);
    else if (marker < 24)
        piece = kMarker.substr(4);
    if (!piece.empty()) {
        const auto at = text.begin() + Roll(static_cast<unsigned>(text.size()) + 1);
        text.insert(at, piece.begin(), piece.end());
    }
    return text;
}

std::size_t Generator::MetaEvent(Bytes& out, unsigned char type, const Bytes& data)
{
    out.push_back(0xFF);
    out.push_back(type);
    Quantity(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t headEnd = out.size();
    out.insert(out.end(), data.begin(), data.end());
    return headEnd;
}

void Generator::Event(Bytes& out, unsigned char& runningStatus, std::size_t deltaSize)
{
    const std::size_t start = out.size() - deltaSize;
    std::size_t headEnd = 0;
    const unsigned kind = Roll(100);
    if (kind < 45) {
        // A channel message, under running status where it may be; its head
        // is all of it.
        const unsigned char status =
            runningStatus && Chance(60) ? runningStatus : static_cast<unsigned char>(0x80 + Roll(0x70));
        if (status != runningStatus || Chance(30))
            out.push_back(status);
        runningStatus = status;
        out.push_back(Byte(128));
        if ((status & 0xE0) != 0xC0)
            out.push_back(Byte(128));
        headEnd = out.size();
    } else if (kind < 65) {
        // Lyrics, often several in a row.
        for (unsigned count = 1 + (Chance(40) ? Roll(4) : 0); count > 0; --count) {
            const std::size_t end = MetaEvent(out, 0x05, Text());
            if (headEnd == 0)
                headEnd = end;
            if (count > 1)
                Quantity(out, Delta());
        }
    } else if (kind < 80) {
        static constexpr unsigned char kTypes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x20, 0x51, 0x58, 0x7F};
        headEnd = MetaEvent(out, kTypes[Roll(sizeof kTypes)], Text());
    } else if (kind < 90) {
        // System exclusive, with its F7 or without, or an escape.
        out.push_back(Chance(75) ? 0xF0 : 0xF7);
        Bytes data;
        for (unsigned i = Chance(5) ? 200 + Roll(300) : Roll(8); i > 0; --i)
            data.push_back(Chance(95) ? Byte(128) : Byte());
        if (Chance(70))
            data.push_back(0xF7);
        Quantity(out, static_cast<std::uint32_t>(data.size()));
        headEnd = out.size();
        out.insert(out.end(), data.begin(), data.end());
    } else if (kind < 95) {
        // A system common or real-time byte, which a file should not hold.
        static constexpr unsigned char kStray[] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8,
                                                   0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE};
        out.push_back(kStray[Roll(sizeof kStray)]);
        headEnd = out.size();
    } else {
        headEnd = MetaEvent(out, 0x2F, {});
    }
    headSize_ = headEnd - start;
}

Bytes Generator::Track(bool last)
{
    // Its events follow the file so far and the track's own header.
    Bytes events;
    unsigned char runningStatus = 0;
    if (Chance(2)) // a data byte before any status
        runningStatus = 0x90;
    const unsigned count = manyTracks_ ? Roll(4) : Roll(40);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t start = events.size();
        Quantity(events, Delta());
        const std::size_t deltaSize = events.size() - start;
        Event(events, runningStatus, deltaSize);
        places_.push_back({eventsAt_ + start, headSize_, events.size() - start});
    }
    // Mostly an End of Track; the last track may end in a lyric or a
    // channel message at the end of the file.
    if (!last || Chance(80)) {
        Quantity(events, Delta());
        if (Chance(90))
            MetaEvent(events, 0x2F, {});
        else
            MetaEvent(events, 0x05, Text());
    }
    std::uint32_t declared = static_cast<std::uint32_t>(events.size());
    if (Chance(5) && declared > 2)
        declared -= 1 + Roll(2); // the last event is still read whole
    else if (Chance(3))
        declared += 1 + Roll(4);
    Bytes track {'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        track.push_back(static_cast<unsigned char>(declared >> shift));
    track.insert(track.end(), events.begin(), events.end());
    return track;
}

void Generator::CutAtAnEvent(Bytes& file)
{
    // Ahead of the window's end a head is read without looking for the end
    // of the data: every distance from it up to a window past the event.
    constexpr unsigned kWindow = 16;
    const Place& place = places_[Roll(static_cast<unsigned>(places_.size()))];
    const std::size_t reach = Chance(50) ? place.head : place.size + kWindow;
    file.resize(std::min(file.size(), place.start + Roll(static_cast<unsigned>(reach))));
}

Bytes Generator::File()
{
    manyTracks_ = Chance(4);
    const unsigned tracks = manyTracks_ ? 250 + Roll(51) : 1 + Roll(4);
    const unsigned format = Chance(3) ? 2 + Roll(3) : Roll(2);
    Bytes file {'M',
                'T',
                'h',
                'd',
                0,
                0,
                0,
                6,
                0,
                static_cast<unsigned char>(format),
                static_cast<unsigned char>(tracks >> 8),
                static_cast<unsigned char>(tracks),
                0,
                96};
    for (unsigned t = 0; t < tracks; ++t) {
        eventsAt_ = file.size() + 8;
        const Bytes track = Track(t + 1 == tracks);
        file.insert(file.end(), track.begin(), track.end());
    }
    if (Chance(8))
        file.insert(file.end(), {'j', 'u', 'n', 'k'});
    // Damage: cut short, or a byte changed, anywhere.
    if (Chance(12) && !places_.empty())
        CutAtAnEvent(file);
    else if (Chance(6))
        file.resize(Roll(static_cast<unsigned>(file.size())));
    else if (Chance(10))
        file[Roll(static_cast<unsigned>(file.size()))] = Byte();
    return file;
}

} // namespace

GeneratedFile GenerateFile(std::uint32_t seed)
{
    return {"generated-" + std::to_string(seed) + ".mid", Generator(seed).File()};
}
