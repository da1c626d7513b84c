#include "midi/lyric_filter.h"

#include "midi/provenance.h"
#include "midi/var_len.h"

namespace {

constexpr int kHeaderSize = 14;
constexpr int kFormatLowByte = 9;
constexpr int kTrackHeaderSize = 8;
constexpr int kTrackLengthByte = 4;
constexpr std::uint8_t kSystemExclusive = 0xF0;
constexpr std::uint8_t kEscape = 0xF7;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kLyricType = 0x05;
constexpr std::uint64_t kMaxTrackLength = 0xFFFFFFFF;

// Data bytes after the status of a channel message, by its high nibble.
int ChannelDataCount(std::uint8_t status)
{
    return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
}

class Filter {
public:
    Filter(ByteReader& in, ByteWriter& out, ByteWriter* lyrics) : in_(in), out_(out), lyrics_(lyrics) {}

    FilterResult Run();

private:
    bool CopyHeader(unsigned& trackCount);
    bool CopyTrack();
    bool CopyEvent();
    bool CopyChannelMessage(std::uint32_t delta, std::uint8_t status);
    bool CopyCounted(std::uint32_t delta, std::uint8_t status);
    bool CopyMeta(std::uint32_t delta);
    bool PassData(std::uint32_t length, bool written, bool lyric, bool searched);

    bool Get(std::uint8_t& byte, Damage atEnd)
    {
        if (in_.Get(byte))
            return true;
        return Stop(atEnd, in_.Offset());
    }
    bool ReadLength(std::uint32_t& value, bool copy);
    bool Stop(Damage damage, std::uint64_t offset)
    {
        if (in_.Failed()) {
            result_.end = FilterEnd::ReadFailed;
            return false;
        }
        result_.end = FilterEnd::Damaged;
        result_.damage = damage;
        result_.damageOffset = offset;
        result_.track = track_;
        return false;
    }

    ByteReader& in_;
    ByteWriter& out_;
    ByteWriter* lyrics_;
    ConversionState state_;
    MarkerSearch marker_;
    unsigned track_ = 0;
    FilterResult result_;
};

FilterResult Filter::Run()
{
    unsigned trackCount = 0;
    if (!CopyHeader(trackCount))
        return result_;
    for (track_ = 1; track_ <= trackCount; ++track_) {
        if (!CopyTrack())
            return result_;
    }
    return result_;
}

bool Filter::CopyHeader(unsigned& trackCount)
{
    std::uint8_t header[kHeaderSize];
    for (int i = 0; i < kHeaderSize; ++i) {
        if (!Get(header[i], Damage::EndsInHeader))
            return false;
        out_.Put(header[i]);
        if (i == kFormatLowByte && header[i] > 1) {
            result_.end = FilterEnd::FormatRefused;
            return false;
        }
    }
    trackCount = header[10] * 256u + header[11];
    return true;
}

bool Filter::CopyTrack()
{
    // Each track stands on its own: no running status or removed lyric time
    // reaches into the next one.
    state_ = ConversionState {};
    std::uint8_t header[kTrackHeaderSize];
    for (int i = 0; i < kTrackHeaderSize; ++i) {
        if (!Get(header[i], Damage::EndsInTrackHeader))
            return false;
        if (i == kTrackLengthByte)
            state_.lengthFieldPos = out_.Offset();
        out_.Put(header[i]);
    }
    state_.trackLength = (std::uint64_t {header[4]} << 24) | (std::uint64_t {header[5]} << 16)
        | (std::uint64_t {header[6]} << 8) | header[7];

    const std::uint64_t trackStart = in_.Offset();
    while (state_.trackBytesRead < state_.trackLength) {
        if (!CopyEvent())
            return false;
        state_.trackBytesRead = in_.Offset() - trackStart;
    }

    state_.trackEndPos = out_.Offset();
    const std::uint64_t written = state_.trackEndPos - state_.lengthFieldPos - 4;
    if (written > kMaxTrackLength)
        return Stop(Damage::TrackTooLong, in_.Offset());
    out_.PatchBigEndian32(state_.lengthFieldPos, static_cast<std::uint32_t>(written));
    return true;
}

bool Filter::ReadLength(std::uint32_t& value, bool copy)
{
    VarLenRead read = copy ? CopyVarLen(in_, out_, value) : ReadVarLen(in_, value);
    if (read == VarLenRead::EndOfFile)
        return Stop(Damage::EndsInsideTrack, in_.Offset());
    if (read == VarLenRead::TooLong)
        return Stop(Damage::LengthTooLong, in_.Offset() - 1);
    return true;
}

bool Filter::CopyEvent()
{
    const std::uint64_t eventStart = in_.Offset();
    std::uint32_t delta = 0;
    switch (ReadVarLen(in_, delta)) {
    case VarLenRead::Ok:
        break;
    case VarLenRead::EndOfFile:
        return Stop(Damage::EndsInsideTrack, in_.Offset());
    case VarLenRead::TooLong:
        return Stop(Damage::DeltaTooLong, in_.Offset() - 1);
    }
    if (delta > kMaxVarLen - state_.pendingDelta)
        return Stop(Damage::DeltaTooLarge, eventStart);
    delta += state_.pendingDelta;

    std::uint8_t status;
    if (!Get(status, Damage::EndsInsideTrack))
        return false;
    if (status < 0x80) {
        // Running status: the byte is the first data byte of a message with
        // the track's last channel status, and is read again as such.
        if (state_.runningStatus == 0)
            return Stop(Damage::MissingStatus, in_.Offset() - 1);
        in_.Unget();
        status = state_.runningStatus;
    }
    if (status < kSystemExclusive) {
        // Only channel messages set the running status; files written by
        // many sequencers keep using it across meta and system events.
        state_.runningStatus = status;
        return CopyChannelMessage(delta, status);
    }
    if (status == kSystemExclusive || status == kEscape)
        return CopyCounted(delta, status);
    if (status == kMeta)
        return CopyMeta(delta);
    // Other system statuses carry no data in a file: dropped, and their
    // own time with them.
    return true;
}

bool Filter::CopyChannelMessage(std::uint32_t delta, std::uint8_t status)
{
    // The status is written for every message, so the copy uses no running
    // status.
    WriteVarLen(out_, delta);
    out_.Put(status);
    for (int count = ChannelDataCount(status); count > 0; --count) {
        std::uint8_t data;
        if (!Get(data, Damage::EndsInsideTrack))
            return false;
        out_.Put(data);
    }
    state_.pendingDelta = 0;
    return true;
}

// System exclusive and escape events: a length and that many bytes, passed
// through as they stand.
bool Filter::CopyCounted(std::uint32_t delta, std::uint8_t status)
{
    WriteVarLen(out_, delta);
    out_.Put(status);
    std::uint32_t length;
    if (!ReadLength(length, true))
        return false;
    state_.pendingDelta = 0;
    return PassData(length, true, false, false);
}

bool Filter::CopyMeta(std::uint32_t delta)
{
    std::uint8_t type;
    if (!Get(type, Damage::EndsInsideTrack))
        return false;
    std::uint32_t length;
    if (!ReadLength(length, false))
        return false;
    const bool lyric = type == kLyricType;
    if (lyric) {
        state_.pendingDelta = delta;
    } else {
        WriteVarLen(out_, delta);
        out_.Put(kMeta);
        out_.Put(type);
        WriteVarLen(out_, length);
        state_.pendingDelta = 0;
    }
    marker_.Restart();
    return PassData(length, !lyric, lyric, true);
}

bool Filter::PassData(std::uint32_t length, bool written, bool lyric, bool searched)
{
    while (length > 0) {
        auto bytes = in_.Take(length);
        if (bytes.empty())
            return Stop(Damage::EndsInsideTrack, in_.Offset());
        if (written)
            out_.Write(bytes);
        if (lyric && lyrics_)
            lyrics_->Write(bytes);
        length -= static_cast<std::uint32_t>(bytes.size());
        if (searched && !result_.markerFound)
            result_.markerFound = marker_.Feed(bytes);
    }
    return true;
}

} // namespace

FilterResult FilterLyrics(ByteReader& in, ByteWriter& out, ByteWriter* lyrics)
{
    return Filter(in, out, lyrics).Run();
}
