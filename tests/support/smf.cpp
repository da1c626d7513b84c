#include "tests/support/smf.h"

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

} // namespace smf
