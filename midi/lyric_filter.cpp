#include "midi/lyric_filter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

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

// The head of an event as written: delta, status, meta type and length.
constexpr std::size_t kEventHeadRoom = 2 * kVarLenRoom + 2;
// No event is written longer than three times what it takes in the source:
// the worst is a message under running status whose delta time grows by a
// removed lyric's time, two bytes in and up to six out.  So a writer with
// room for three times a run's source bytes takes the run's events without
// checking for room.
constexpr std::size_t kMaxGrowth = 3;
// The most source bytes one run of the walk starts events in before it asks
// the writer for room again, so that the writer's buffers need hold only
// that much growth beyond the unit they write.
constexpr std::size_t kRunBytes = 64 * 1024;
// An event's head as read (delta, status, type and length, with the byte
// that shows a quantity too long) always lies within one reader window.
static_assert(2 * (kMaxVarLenBytes + 1) + 2 <= kWindowSize);

// The fast path reads and writes events as 64-bit words whose lowest byte
// is the first in the file: as they lie in memory on a little-endian
// machine, turned round on a big-endian one.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

std::uint64_t LoadWord(const std::uint8_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

void StoreWord(std::uint8_t* o, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(o, &word, sizeof word);
}

// Program change and channel pressure carry one data byte, the other
// channel messages two.
bool IsOneDataByte(std::uint8_t status)
{
    return (status & 0xE0) == 0xC0;
}

// The working record of one track's walk.
struct ConversionState {
    std::uint8_t runningStatus = 0;
    std::uint32_t pendingDelta = 0;
    std::uint64_t trackLength = 0;
    std::uint64_t lengthFieldPos = 0;
    std::uint64_t trackEndPos = 0;
};

// Where the walk stands in the reader's window and the writer's buffer.
// Events are read and written through these plain pointers, kept in
// registers, and handed back to the streams only between runs of events.
struct Cursor {
    const std::uint8_t* in;
    const std::uint8_t* inStart; // the window as loaded, at file offset inOffset
    const std::uint8_t* inEnd;
    std::uint64_t inOffset;
    std::uint8_t* out; // with room up to outEnd for what the run's events write
    std::uint8_t* outEnd;
};

// The data that follows the head of a meta or system exclusive event.
struct EventData {
    std::uint32_t length = 0;
    bool written = false;
    bool lyric = false;
    bool searched = false;
};

enum class Step : std::uint8_t { Event, Data, Stop };

class Filter {
public:
    Filter(ByteReader& in, ByteWriter& out, ByteWriter* lyrics) : in_(in), out_(out), lyrics_(lyrics) {}

    FilterResult Run();

private:
    bool CopyHeader(unsigned& trackCount);
    bool CopyTrack();
    bool CopyEvents(ConversionState& state, std::uint64_t trackEnd);
    void CopyPlainEvents(Cursor& c, ConversionState& state, const std::uint8_t* limit) const;
    template <bool kNearEnd> Step CopyEventHead(Cursor& c, ConversionState& state, EventData& data);
    template <bool kNearEnd, int kCount>
    Step CopyChannelMessage(Cursor& c, ConversionState& state, std::uint32_t delta, std::uint8_t status,
                            const std::uint8_t* p);
    bool CopyDataInWindow(Cursor& c, const EventData& data);
    bool CopyData(Cursor& c, const EventData& data);
    bool PassData(const EventData& data);

    Cursor Load()
    {
        Cursor c {};
        c.in = c.inStart = in_.Window();
        c.inEnd = in_.End();
        c.inOffset = in_.Offset();
        const std::size_t run = std::min(static_cast<std::size_t>(c.inEnd - c.in), kRunBytes);
        const std::size_t room = kMaxGrowth * (run + kWindowSize) + kEventHeadRoom;
        c.out = out_.Room(room);
        c.outEnd = c.out + room;
        return c;
    }
    void Save(const Cursor& c)
    {
        in_.Advance(c.in);
        out_.Commit(c.out);
    }

    bool Get(std::uint8_t& byte, Damage atEnd)
    {
        if (in_.Get(byte))
            return true;
        return Stop(atEnd, in_.Offset());
    }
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
    Step StopAt(const Cursor& c, Damage damage, const std::uint8_t* at)
    {
        Stop(damage, c.inOffset + static_cast<std::uint64_t>(at - c.inStart));
        return Step::Stop;
    }

    ByteReader& in_;
    ByteWriter& out_;
    ByteWriter* lyrics_;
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
    ConversionState state;
    std::uint8_t header[kTrackHeaderSize];
    for (int i = 0; i < kTrackHeaderSize; ++i) {
        if (!Get(header[i], Damage::EndsInTrackHeader))
            return false;
        if (i == kTrackLengthByte)
            state.lengthFieldPos = out_.Offset();
        out_.Put(header[i]);
    }
    state.trackLength = (std::uint64_t {header[4]} << 24) | (std::uint64_t {header[5]} << 16) |
        (std::uint64_t {header[6]} << 8) | header[7];

    if (!CopyEvents(state, in_.Offset() + state.trackLength))
        return false;

    state.trackEndPos = out_.Offset();
    const std::uint64_t written = state.trackEndPos - state.lengthFieldPos - 4;
    if (written > kMaxTrackLength)
        return Stop(Damage::TrackTooLong, in_.Offset());
    out_.PatchBigEndian32(state.lengthFieldPos, static_cast<std::uint32_t>(written));
    return true;
}

// Walks the events of a track until the source offset reaches trackEnd.  An
// event that starts before trackEnd is read whole, even past it.
bool Filter::CopyEvents(ConversionState& state, std::uint64_t trackEnd)
{
    EventData data;
    while (in_.Offset() < trackEnd) {
        Cursor c = Load();
        // While the window holds more than any event's head, events are read
        // without checking for the end of the source.
        const auto available = static_cast<std::uint64_t>(c.inEnd - c.inStart);
        const auto unchecked = std::min({available - std::min<std::uint64_t>(available, kWindowSize),
                                         trackEnd - c.inOffset, std::uint64_t {kRunBytes}});
        const std::uint8_t* const checkedFrom = c.inStart + unchecked;
        Step step = Step::Event;
        while (c.in < checkedFrom) {
            CopyPlainEvents(c, state, checkedFrom);
            if (c.in >= checkedFrom)
                break;
            step = CopyEventHead<false>(c, state, data);
            if (step == Step::Data && CopyDataInWindow(c, data))
                step = Step::Event;
            if (step != Step::Event)
                break;
        }
        if (c.in == c.inStart) {
            // A short window: the source ends within it, or it holds just
            // enough for one event's head.
            if (c.in == c.inEnd)
                return Stop(Damage::EndsInsideTrack, c.inOffset);
            step = CopyEventHead<true>(c, state, data);
        }
        if (step == Step::Stop || (step == Step::Data && !CopyData(c, data)))
            return false;
        Save(c);
    }
    return true;
}

// The fast path for the bulk of a track: channel messages, and once the
// marker is found and no lyrics are exported, lyric events with a length of
// up to two bytes (dropped, their time handed on) and other meta events
// with a one-byte length, all with a
// delta time of one to three bytes in its shortest form.  Their bytes go out
// as they came in, but that each channel message gets its status also where
// the source relied on running status, and that a delta time a removed
// lyric's time joins is written anew.  Stops at the first event of any other
// kind, or at limit, for CopyEventHead() to take on; every event it starts
// has its head whole in the window, which holds kWindowSize bytes past limit.
void Filter::CopyPlainEvents(Cursor& c, ConversionState& state, const std::uint8_t* limit) const
{
    // Far enough below the largest delta time that a two-byte delta added
    // to it stays a valid one.
    constexpr std::uint32_t kPendingBound = 1u << 21;
    const bool plainMeta = result_.markerFound && lyrics_ == nullptr;
    const std::uint8_t* p = c.in;
    std::uint8_t* o = c.out;
    std::uint64_t runningStatus = state.runningStatus;
    std::uint32_t pending = state.pendingDelta;
    if (pending >= kPendingBound)
        return;

    // What follows an event: the next one, as usual; the next one with a
    // removed lyric's time handed on to it (pending is not 0); or the
    // careful path.
    enum class Next : std::uint8_t { Event, Pending, Stop };

    // One event, its delta time of kDeltaBytes bytes: w holds its first
    // eight bytes (which the window always has), as the file orders them.
    // Each kind of event steps p and o by a constant of its own.  kPending:
    // whether time is handed on to this event, so that the usual events
    // need not ask.
    const auto event = [&]<int kDeltaBytes, bool kPending>(std::uint64_t w, std::uint32_t delta) -> Next {
        constexpr int kShift = 8 * kDeltaBytes;
        const auto byte = static_cast<std::uint8_t>(w >> kShift);
        // The event as the copy writes it, its delta time counted, when no
        // time is handed on; with time handed on, the delta is written anew
        // and the rest follows.
        const auto store = [&](std::uint64_t word, int size) {
            if constexpr (!kPending) {
                StoreWord(o, word);
                o += size;
            } else {
                o = WriteVarLen(o, delta + pending);
                pending = 0;
                StoreWord(o, word >> kShift);
                o += size - kDeltaBytes;
            }
        };
        // Channel messages first, with their status or under running
        // status: in a file's random order of events, one branch between
        // them and everything else, then one between the two kinds, are
        // mispredicted less often than a branch for each kind in turn.
        if (byte < kSystemExclusive) [[likely]] {
            if (byte >= 0x80) [[likely]] {
                // With its status: written as it stands.
                runningStatus = byte;
                if (IsOneDataByte(byte)) [[unlikely]] {
                    store(w, kDeltaBytes + 2);
                    p += kDeltaBytes + 2;
                } else {
                    store(w, kDeltaBytes + 3);
                    p += kDeltaBytes + 3;
                }
                return Next::Event;
            }
            if (runningStatus == 0) [[unlikely]]
                return Next::Stop;
            // Under running status: the status goes in after the delta.
            constexpr std::uint64_t kDeltaMask = (std::uint64_t {1} << kShift) - 1;
            const std::uint64_t word = (w & kDeltaMask) | (runningStatus << kShift) | ((w >> kShift) << (kShift + 8));
            if (IsOneDataByte(static_cast<std::uint8_t>(runningStatus))) {
                store(word, kDeltaBytes + 2);
                p += kDeltaBytes + 1;
            } else {
                store(word, kDeltaBytes + 3);
                p += kDeltaBytes + 2;
            }
            return Next::Event;
        }
        // A meta event wholly in the window: a lyric with a length of one
        // or two bytes (in any form, as it is dropped), another with a
        // one-byte length.
        if (byte != kMeta || !plainMeta)
            return Next::Stop;
        const auto type = static_cast<std::uint8_t>(w >> (kShift + 8));
        const auto length = static_cast<std::uint8_t>(w >> (kShift + 16));
        if (type == kLyricType) {
            const std::uint8_t* end = p + kDeltaBytes + 3 + length;
            if (length >= 0x80) {
                const auto low = static_cast<std::uint8_t>(w >> (kShift + 24));
                if (low >= 0x80)
                    return Next::Stop;
                end = p + kDeltaBytes + 4 + (((length & 0x7Fu) << 7) | low);
                // Past a long lyric the walk touches the source a line or
                // two at a time, too far apart for the processor's own
                // prefetch; these lines, some events ahead, are asked for
                // now.
                constexpr std::ptrdiff_t kAhead = 2048;
                for (std::ptrdiff_t line = 0; line < 4; ++line)
                    __builtin_prefetch(end + kAhead + 64 * line);
            }
            if (end > c.inEnd)
                return Next::Stop;
            pending += delta;
            p = end;
            return pending < kPendingBound ? Next::Pending : Next::Stop;
        }
        const std::uint8_t* const end = p + kDeltaBytes + 3 + length;
        if (length >= 0x80 || end > c.inEnd)
            return Next::Stop;
        const std::uint8_t* const body = p + kDeltaBytes;
        if constexpr (!kPending) {
            std::memcpy(o, p, kDeltaBytes);
            o += kDeltaBytes;
        } else {
            o = WriteVarLen(o, delta + pending);
            pending = 0;
        }
        std::memcpy(o, body, static_cast<std::size_t>(end - body));
        o += end - body;
        p = end;
        return Next::Event;
    };

    // The event at p, by its delta time's length.
    const auto anyEvent = [&]<bool kPending>(std::uint64_t w) -> Next {
        const auto first = static_cast<std::uint8_t>(w);
        if (first < 0x80) [[likely]]
            return event.template operator()<1, kPending>(w, first);
        // A leading 0x80 is a longer form than needed, which is shortened on
        // the careful path, as is a delta of four bytes.
        const auto second = static_cast<std::uint8_t>(w >> 8);
        if (first == 0x80)
            return Next::Stop;
        if (second < 0x80)
            return event.template operator()<2, kPending>(w, ((first & 0x7Fu) << 7) | second);
        const auto third = static_cast<std::uint8_t>(w >> 16);
        if (third >= 0x80)
            return Next::Stop;
        return event.template operator()<3, kPending>(w, ((first & 0x7Fu) << 14) | ((second & 0x7Fu) << 7) | third);
    };

    Next next = pending == 0 ? Next::Event : Next::Pending;
    while (p < limit && next != Next::Stop) {
        if (next == Next::Event) {
            do
                next = anyEvent.template operator()<false>(LoadWord(p));
            while (next == Next::Event && p < limit);
        } else {
            next = anyEvent.template operator()<true>(LoadWord(p));
        }
    }
    state.runningStatus = static_cast<std::uint8_t>(runningStatus);
    state.pendingDelta = pending;
    c.in = p;
    c.out = o;
}

// Writes a channel message whose data bytes stand at p.  The status is
// written for every message, so the copy uses no running status.
template <bool kNearEnd, int kCount>
[[gnu::always_inline]] inline Step Filter::CopyChannelMessage(Cursor& c, ConversionState& state, std::uint32_t delta,
                                                              std::uint8_t status, const std::uint8_t* p)
{
    if (kNearEnd && p + kCount > c.inEnd)
        return StopAt(c, Damage::EndsInsideTrack, c.inEnd);
    std::uint8_t* o = WriteVarLen(c.out, delta);
    o[0] = status;
    o[1] = p[0];
    if (kCount == 2)
        o[2] = p[1];
    c.out = o + 1 + kCount;
    c.in = p + kCount;
    state.pendingDelta = 0;
    return Step::Event;
}

// Reads the head of one event at c.in and writes what the copy keeps of it.
// Channel messages and events without data are done with it; meta and system
// exclusive events leave their data to CopyData().  With kNearEnd the end of
// the source is checked; elsewhere the window holds the whole head.
template <bool kNearEnd>
[[gnu::always_inline]] inline Step Filter::CopyEventHead(Cursor& c, ConversionState& state, EventData& data)
{
    const std::uint8_t* p = c.in;
    const std::uint8_t* const end = c.inEnd;
    // Past the end the window reads as zeros, which end any quantity; a
    // head that reaches into them is cut off.
    const auto cutOff = [&](const std::uint8_t* at) { return kNearEnd && at > end; };
    // Reads a quantity at p; false, the walk stopped, for one cut off or
    // longer than four bytes.
    const auto readQuantity = [&](std::uint32_t& value, Damage tooLong) {
        if (ReadVarLen(p, value) && !cutOff(p))
            return true;
        // A quantity too long ends on real bytes: p is at its fifth.
        StopAt(c, cutOff(p + 1) ? Damage::EndsInsideTrack : tooLong, cutOff(p + 1) ? end : p);
        return false;
    };

    std::uint32_t delta;
    if (!readQuantity(delta, Damage::DeltaTooLong))
        return Step::Stop;
    if (cutOff(p + 1)) // no status byte
        return StopAt(c, Damage::EndsInsideTrack, end);
    // Both at most kMaxVarLen, so the sum cannot wrap.
    delta += state.pendingDelta;
    if (delta > kMaxVarLen)
        return StopAt(c, Damage::DeltaTooLarge, c.in);

    // The channel paths are spelled out case by case: as branches, which the
    // processor predicts, the next event's place does not wait on this
    // event's status byte.
    std::uint8_t status = *p;
    if (status < 0x80) {
        // Running status: the byte is the first data byte of a message with
        // the track's last channel status.
        if (state.runningStatus == 0)
            return StopAt(c, Damage::MissingStatus, p);
        status = state.runningStatus;
        if (IsOneDataByte(status))
            return CopyChannelMessage<kNearEnd, 1>(c, state, delta, status, p);
        return CopyChannelMessage<kNearEnd, 2>(c, state, delta, status, p);
    }
    ++p;
    if (status < kSystemExclusive) {
        // Only channel messages set the running status; files written by
        // many sequencers keep using it across meta and system events.
        state.runningStatus = status;
        if (IsOneDataByte(status))
            return CopyChannelMessage<kNearEnd, 1>(c, state, delta, status, p);
        return CopyChannelMessage<kNearEnd, 2>(c, state, delta, status, p);
    }

    if (status == kMeta) {
        const std::uint8_t type = *p++;
        if (!readQuantity(data.length, Damage::LengthTooLong))
            return Step::Stop;
        data.lyric = type == kLyricType;
        data.written = !data.lyric;
        data.searched = !result_.markerFound;
        if (data.lyric) {
            state.pendingDelta = delta;
        } else {
            std::uint8_t* o = WriteVarLen(c.out, delta);
            *o++ = kMeta;
            *o++ = type;
            c.out = WriteVarLen(o, data.length);
            state.pendingDelta = 0;
        }
        c.in = p;
        return Step::Data;
    }

    if (status == kSystemExclusive || status == kEscape) {
        // A length and that many bytes, passed through as they stand.
        const std::uint8_t* const lengthStart = p;
        if (!readQuantity(data.length, Damage::LengthTooLong))
            return Step::Stop;
        data.lyric = false;
        data.written = true;
        data.searched = false;
        std::uint8_t* o = WriteVarLen(c.out, delta);
        *o++ = status;
        for (const std::uint8_t* at = lengthStart; at < p; ++at)
            *o++ = *at;
        c.out = o;
        c.in = p;
        state.pendingDelta = 0;
        return Step::Data;
    }

    // Other system statuses carry no data in a file: dropped, their time
    // handed on like a removed lyric's, so later events keep theirs.
    state.pendingDelta = delta;
    c.in = p;
    return Step::Event;
}

// Passes on the data of the event whose head was just read when the window
// holds it whole and the writer's room takes it; false, with nothing done,
// when not.
[[gnu::always_inline]] inline bool Filter::CopyDataInWindow(Cursor& c, const EventData& data)
{
    const auto length = static_cast<std::ptrdiff_t>(data.length);
    if (length > c.inEnd - c.in || (data.written && length > c.outEnd - c.out))
        return false;
    const std::span<const std::uint8_t> bytes(c.in, data.length);
    if (data.written) {
        std::memcpy(c.out, bytes.data(), bytes.size());
        c.out += length;
    }
    if (data.lyric && lyrics_)
        lyrics_->Write(bytes);
    if (data.searched) {
        marker_.Restart();
        result_.markerFound = marker_.Feed(bytes);
    }
    c.in += length;
    return true;
}

// Passes on the data of the event whose head was just read, streaming it
// through the reader when the window does not hold it.
bool Filter::CopyData(Cursor& c, const EventData& data)
{
    if (CopyDataInWindow(c, data))
        return true;
    Save(c);
    if (data.searched)
        marker_.Restart();
    if (!PassData(data))
        return false;
    c = Load();
    return true;
}

bool Filter::PassData(const EventData& data)
{
    std::uint32_t length = data.length;
    while (length > 0) {
        auto bytes = in_.Take(length);
        if (bytes.empty())
            return Stop(Damage::EndsInsideTrack, in_.Offset());
        if (data.written)
            out_.Write(bytes);
        if (data.lyric && lyrics_)
            lyrics_->Write(bytes);
        if (data.searched)
            result_.markerFound = marker_.Feed(bytes) || result_.markerFound;
        length -= static_cast<std::uint32_t>(bytes.size());
    }
    return true;
}

} // namespace

// A file that fits in one run has its whole copy in one buffer; the buffers
// for larger ones write a unit of kWriteUnit at least each time: half the
// read buffer, as the copy of a song is smaller than the song, and two such
// buffers are the larger part of the program's memory.
std::size_t CopyBufferSizeFor(std::size_t readBufferSize)
{
    constexpr std::size_t kWriteUnit = kStreamBufferSize / 2;
    const std::size_t run = kMaxGrowth * (std::min(readBufferSize, kRunBytes) + 2 * kWindowSize) + kEventHeadRoom;
    return readBufferSize <= kRunBytes ? run : run + kWriteUnit;
}

FilterResult FilterLyrics(ByteReader& in, ByteWriter& out, ByteWriter* lyrics)
{
    if (out.BufferSize() < CopyBufferSizeFor(in.BufferSize()))
        std::abort(); // a writer too small would be overrun
    return Filter(in, out, lyrics).Run();
}
