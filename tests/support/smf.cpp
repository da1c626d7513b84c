#include "tests/support/smf.h"

#include <algorithm>
#include <random>

namespace smf {

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes VarLen(std::uint32_t value)
{
    Bytes bytes {static_cast<unsigned char>(value & 0x7F)};
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<unsigned char>(0x80 | (value & 0x7F)));
    return bytes;
}

static Bytes BigEndian(std::uint32_t value, int count)
{
    Bytes bytes;
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    return bytes;
}

Bytes Header(std::uint16_t format, std::uint16_t tracks)
{
    return Join({Text("MThd"), BigEndian(6, 4), BigEndian(format, 2), BigEndian(tracks, 2), BigEndian(96, 2)});
}

Bytes Track(const Bytes& events)
{
    return TrackDeclared(static_cast<std::uint32_t>(events.size()), events);
}

Bytes TrackDeclared(std::uint32_t declaredLength, const Bytes& events)
{
    return Join({Text("MTrk"), BigEndian(declaredLength, 4), events});
}

Bytes Meta(std::uint32_t delta, std::uint8_t type, const Bytes& data)
{
    return Join({VarLen(delta), {0xFF, type}, VarLen(static_cast<std::uint32_t>(data.size())), data});
}

Bytes Lyric(std::uint32_t delta, std::string_view text)
{
    return Meta(delta, 0x05, Text(text));
}

Bytes NoteOn(std::uint32_t delta, std::uint8_t key, std::uint8_t velocity)
{
    return Join({VarLen(delta), {0x90, key, velocity}});
}

Bytes EndOfTrack(std::uint32_t delta)
{
    return Meta(delta, 0x2F, {});
}

Bytes Marker()
{
    return Meta(0, 0x02, Text("(C)Tunari"));
}

Bytes MakerFile(const Bytes& events)
{
    return Join({Header(0, 1), Track(Join({Marker(), events, EndOfTrack()}))});
}

Bytes DenseRunningStatusFile(std::size_t size, std::uint32_t seed)
{
    // The engine's numbers are the same on every system, unlike those of
    // the standard distributions; each message takes its fields from one.
    std::mt19937 random(seed);
    const auto bits = [](std::uint32_t number, int shift) {
        return static_cast<unsigned char>((number >> shift) & 0x7F);
    };
    // Note off and on, controller, pitch bend; program change and channel
    // pressure with one data byte.
    constexpr unsigned char kKinds[] = {0x80, 0x90, 0xB0, 0xE0, 0xC0, 0xD0};
    const Bytes marker = Marker();
    // Written through a pointer: byte by byte through the vector, a
    // sanitizer build takes seconds for it. Room for the last message and
    // a lyric past size.
    Bytes events(size + 16);
    unsigned char* out = std::copy(marker.begin(), marker.end(), events.data());
    unsigned char* const end = events.data() + size;
    while (out < end) {
        const auto kind = static_cast<std::uint32_t>(random());
        const auto status = static_cast<unsigned char>(kKinds[kind % 6] | ((kind >> 8) & 0x0F));
        const bool oneDataByte = (status & 0xE0) == 0xC0;
        const std::uint32_t count = 1000 + (kind >> 12) % 20000;
        for (std::uint32_t i = 0; i < count && out < end; ++i) {
            const auto number = static_cast<std::uint32_t>(random());
            // Half of them at the time of the one before, most of the rest
            // a little later, one in sixteen with a two-byte delta.
            const std::uint32_t roll = number & 0x0F;
            if (roll == 15)
                *out++ = static_cast<unsigned char>(0x81 + bits(number, 4) % 0x7F);
            *out++ = roll < 8 ? 0 : bits(number, 4);
            if (i == 0)
                *out++ = status;
            *out++ = bits(number, 11);
            if (!oneDataByte)
                *out++ = bits(number, 18);
            // Now and then a lyric, whose time the next message takes on
            // under the same running status.
            if (bits(number, 25) == 0) {
                for (const unsigned char byte : {bits(number, 11), std::uint8_t {0xFF}, std::uint8_t {0x05},
                                                 std::uint8_t {2}, std::uint8_t {'l'}, std::uint8_t {'a'}})
                    *out++ = byte;
            }
        }
    }
    events.resize(static_cast<std::size_t>(out - events.data()));
    return MakerFile(events);
}

testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first different at byte " << (differ.first - actual.begin());
}

} // namespace smf
