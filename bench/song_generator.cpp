#include "bench/song_generator.h"

#include <fstream>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Writes a Standard MIDI File forward; each track's length field is patched
// in when the track ends, so no track is ever held in memory.
class SmfWriter {
public:
    SmfWriter(const fs::path& path, std::uint16_t trackCount) : path_(path)
    {
        out_.rdbuf()->pubsetbuf(buffer_, sizeof buffer_);
        out_.open(path, std::ios::binary | std::ios::trunc);
        if (!out_)
            throw std::runtime_error("cannot create " + path.string());
        constexpr std::uint16_t kFormat = 1;
        constexpr std::uint16_t kTicksPerQuarter = 480;
        Raw("MThd");
        Big32(6);
        Big16(kFormat);
        Big16(trackCount);
        Big16(kTicksPerQuarter);
    }

    void BeginTrack()
    {
        Raw("MTrk");
        lengthField_ = out_.tellp();
        Big32(0);
        trackBytes_ = 0;
    }

    void EndTrack()
    {
        Meta(0, 0x2F, "");
        const std::streampos end = out_.tellp();
        out_.seekp(lengthField_);
        Big32(static_cast<std::uint32_t>(trackBytes_));
        out_.seekp(end);
    }

    // A channel message; leave the status out to use running status.
    void Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
    {
        VarLen(delta);
        for (std::uint8_t byte : bytes)
            Put(byte);
    }

    void Meta(std::uint32_t delta, std::uint8_t type, std::string_view data)
    {
        VarLen(delta);
        Put(0xFF);
        Put(type);
        VarLen(static_cast<std::uint32_t>(data.size()));
        Raw(data);
    }

    // F0, the length, the data and the closing F7 (counted in the length).
    void SystemExclusive(std::uint32_t delta, std::string_view data)
    {
        VarLen(delta);
        Put(0xF0);
        VarLen(static_cast<std::uint32_t>(data.size() + 1));
        Raw(data);
        Put(0xF7);
    }

    std::uint64_t TrackBytes() const { return trackBytes_; }

    void Close()
    {
        out_.close();
        if (!out_)
            throw std::runtime_error("cannot write " + path_.string());
    }

private:
    void Put(std::uint8_t byte)
    {
        out_.put(static_cast<char>(byte));
        ++trackBytes_;
    }
    void Raw(std::string_view bytes)
    {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        trackBytes_ += bytes.size();
    }
    void Big16(std::uint16_t value)
    {
        Put(static_cast<std::uint8_t>(value >> 8));
        Put(static_cast<std::uint8_t>(value));
    }
    void Big32(std::uint32_t value)
    {
        Big16(static_cast<std::uint16_t>(value >> 16));
        Big16(static_cast<std::uint16_t>(value));
    }
    void VarLen(std::uint32_t value)
    {
        int shift = 0;
        while (shift < 21 && (value >> (shift + 7)) != 0)
            shift += 7;
        for (; shift > 0; shift -= 7)
            Put(static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F)));
        Put(static_cast<std::uint8_t>(value & 0x7F));
    }

    fs::path path_;
    char buffer_[64 * 1024];
    std::ofstream out_;
    std::streampos lengthField_ {};
    std::uint64_t trackBytes_ = 0;
};

constexpr std::uint16_t kTrackCount = 3;
constexpr std::uint8_t kCopyright = 0x02;
constexpr std::uint8_t kTrackName = 0x03;
constexpr std::uint8_t kLyric = 0x05;
constexpr std::uint8_t kTempo = 0x51;
constexpr std::string_view kMarker = "(C)Tunari";
constexpr std::string_view kSyllables[] = {"la", "na ", "ka-", "shi", "ro\r", "mi ", "to-", "ri\n", "a", "yo "};
constexpr std::string_view kSysex = "\x41\x10\x42\x12\x40\x00\x7F\x00\x41";

// A verse line of the given length, cut from a repeated text.
std::string LongLyric(std::uint32_t bytes, std::minstd_rand& random)
{
    constexpr std::string_view kVerse = "Kaze no naka de utau yo, hoshi no shita de odoru yo; ";
    std::string text;
    std::size_t at = random() % kVerse.size();
    while (text.size() < bytes) {
        text += kVerse[at];
        at = (at + 1) % kVerse.size();
    }
    return text;
}

// One lyric sung over a two-note chord: the lyric, a note-on, a second
// note-on in running status, and both notes released, the first by a
// running-status note-on of velocity 0.  Now and then a controller pair and
// a system exclusive message come along.
void WritePhrase(SmfWriter& smf, std::minstd_rand& random, const SongShape& shape, std::uint8_t channel,
                 std::uint64_t index)
{
    const auto noteOn = static_cast<std::uint8_t>(0x90 | channel);
    const auto noteOff = static_cast<std::uint8_t>(0x80 | channel);
    const auto controller = static_cast<std::uint8_t>(0xB0 | channel);
    const auto root = static_cast<std::uint8_t>(48 + random() % 24);
    const auto third = static_cast<std::uint8_t>(root + 4);
    const std::uint32_t lyricDelta = random() % 4 == 0 ? 60 : 0;

    if (shape.lyricBytes == 0)
        smf.Meta(lyricDelta, kLyric, kSyllables[random() % std::size(kSyllables)]);
    else
        smf.Meta(lyricDelta, kLyric, LongLyric(shape.lyricBytes, random));
    smf.Event(0, {noteOn, root, 100});
    smf.Event(0, {third, 90});
    smf.Event(240, {root, 0});
    smf.Event(0, {noteOff, third, 64});
    if (index % 8 == 0) {
        smf.Event(0, {controller, 7, 100});
        smf.Event(0, {10, 64});
    }
    if (index % 32 == 0)
        smf.SystemExclusive(0, kSysex);
}

// A random mix of events as sequencers write them: notes and controllers on
// two channels a track (so that running status, which it uses where it can, is
// common), program changes, pressure and pitch bends, lyrics and other meta
// events, now and then a system exclusive message; a delta time of 0 for
// half the events, one of three bytes for 7.5 % of them.
void WriteRandomEvent(SmfWriter& smf, std::minstd_rand& engine, std::uint8_t& runningStatus, std::uint8_t track)
{
    // minstd_rand draws 31 bits.
    const auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    const std::uint32_t deltaDraw = random() % 1000;
    std::uint32_t delta = 0;
    if (deltaDraw >= 925)
        delta = 16384 + random() % (2097152 - 16384);
    else if (deltaDraw >= 800)
        delta = 128 + random() % (16384 - 128);
    else if (deltaDraw >= 500)
        delta = 1 + random() % 127;

    const std::uint32_t kind = random() % 100;
    if (kind < 8) {
        smf.Meta(delta, kLyric, kSyllables[random() % std::size(kSyllables)]);
        return;
    }
    if (kind < 10) {
        constexpr std::uint8_t kText = 0x01;
        constexpr std::uint8_t kMarkerType = 0x06;
        if (random() % 2 == 0)
            smf.Meta(delta, kTempo, "\x07\xA1\x20");
        else
            smf.Meta(delta, random() % 2 == 0 ? kText : kMarkerType, "Verse " + std::to_string(random() % 100));
        return;
    }
    if (kind < 11) {
        smf.SystemExclusive(delta, kSysex);
        return;
    }
    const auto channel = static_cast<std::uint8_t>((track * 2 + random() % 2) & 0x0F);
    const auto data = [&random] { return static_cast<std::uint8_t>(random() % 128); };
    std::uint8_t status;
    if (kind < 60)
        status = 0x90;
    else if (kind < 75)
        status = 0x80;
    else if (kind < 88)
        status = 0xB0;
    else if (kind < 92)
        status = 0xC0;
    else if (kind < 94)
        status = 0xD0;
    else
        status = 0xE0;
    status = static_cast<std::uint8_t>(status | channel);
    const bool running = status == runningStatus;
    runningStatus = status;
    const bool oneDataByte = (status & 0xE0) == 0xC0;
    if (running && oneDataByte)
        smf.Event(delta, {data()});
    else if (running)
        smf.Event(delta, {data(), data()});
    else if (oneDataByte)
        smf.Event(delta, {status, data()});
    else
        smf.Event(delta, {status, data(), data()});
}

} // namespace

void GenerateRandomMix(const fs::path& path, std::uint64_t targetBytes)
{
    const std::uint64_t trackTarget = targetBytes / kTrackCount;
    std::minstd_rand random(20240502);
    SmfWriter smf(path, kTrackCount);
    for (std::uint8_t track = 0; track < kTrackCount; ++track) {
        smf.BeginTrack();
        if (track == 0)
            smf.Meta(0, kCopyright, kMarker);
        std::uint8_t runningStatus = 0;
        while (smf.TrackBytes() < trackTarget)
            WriteRandomEvent(smf, random, runningStatus, track);
        smf.EndTrack();
    }
    smf.Close();
}

void GenerateSong(const fs::path& path, const SongShape& shape)
{
    const std::uint64_t trackTarget = shape.targetBytes / kTrackCount;
    std::minstd_rand random(20240501);
    SmfWriter smf(path, kTrackCount);
    std::uint64_t phrase = 0;
    for (std::uint8_t track = 0; track < kTrackCount; ++track) {
        smf.BeginTrack();
        if (track == 0) {
            smf.Meta(0, kCopyright, kMarker);
            smf.Meta(0, kTempo, "\x07\xA1\x20");
        }
        smf.Meta(0, kTrackName, "Voice " + std::to_string(track + 1));
        while (smf.TrackBytes() < trackTarget)
            WritePhrase(smf, random, shape, track, phrase++);
        smf.EndTrack();
    }
    smf.Close();
}
