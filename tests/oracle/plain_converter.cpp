#include "tests/oracle/plain_converter.h"

#include <string_view>

namespace oracle {
namespace {

constexpr std::uint64_t kLargestQuantity = 0x0FFFFFFF;
constexpr std::string_view kMarker = "(C)Tunari";

// Thrown where the walk meets damage; carries what PlainResult reports.
struct Broken {
    Damage damage;
    std::uint64_t offset;
};

// Seven bits a byte, the most significant first, each but the last with its
// top bit set.
void PutQuantity(Bytes& out, std::uint64_t value)
{
    int shift = 0;
    while (shift < 56 && (value >> (shift + 7)) != 0)
        shift += 7;
    for (; shift > 0; shift -= 7)
        out.push_back(static_cast<unsigned char>(0x80 | ((value >> shift) & 0x7F)));
    out.push_back(static_cast<unsigned char>(value & 0x7F));
}

bool HoldsMarker(const Bytes& data)
{
    return std::string_view(reinterpret_cast<const char*>(data.data()), data.size()).find(kMarker) !=
        std::string_view::npos;
}

class Walk {
public:
    explicit Walk(const Bytes& source) : in_(source) {}

    PlainResult Run(bool unrestricted);

private:
    unsigned char Next(Damage atEnd)
    {
        if (pos_ >= in_.size())
            throw Broken {atEnd, in_.size()};
        return in_[pos_++];
    }
    // A quantity of one to four bytes; `raw` receives its bytes as stored.
    std::uint64_t Quantity(Damage tooLong, Bytes* raw = nullptr)
    {
        std::uint64_t value = 0;
        for (int count = 1;; ++count) {
            if (count == 5) {
                if (pos_ >= in_.size())
                    throw Broken {Damage::EndsInsideTrack, in_.size()};
                throw Broken {tooLong, pos_};
            }
            const unsigned char byte = Next(Damage::EndsInsideTrack);
            if (raw)
                raw->push_back(byte);
            value = value * 128 + (byte & 0x7F);
            if (byte < 0x80)
                return value;
        }
    }
    Bytes Take(std::uint64_t count)
    {
        Bytes data;
        for (std::uint64_t i = 0; i < count; ++i)
            data.push_back(Next(Damage::EndsInsideTrack));
        return data;
    }
    void Put(const Bytes& bytes) { out_.copy.insert(out_.copy.end(), bytes.begin(), bytes.end()); }

    void Track();
    void Event();

    const Bytes& in_;
    std::uint64_t pos_ = 0;
    PlainResult out_;
    bool markerFound_ = false;
    // Per track: the last channel status, and the time of dropped events.
    unsigned char runningStatus_ = 0;
    std::uint64_t pendingDelta_ = 0;
};

PlainResult Walk::Run(bool unrestricted)
{
    try {
        // The 14 header bytes; format 2 or higher stops at its low byte.
        for (int i = 0; i < 14; ++i) {
            out_.copy.push_back(Next(Damage::EndsInHeader));
            if (i == 9 && out_.copy[9] > 1) {
                out_.outcome = Outcome::FormatRefused;
                return out_;
            }
        }
        const unsigned tracks = out_.copy[10] * 256u + out_.copy[11];
        for (out_.track = 1; out_.track <= tracks; ++out_.track)
            Track();
    } catch (const Broken& broken) {
        out_.outcome = Outcome::Damaged;
        out_.damage = broken.damage;
        out_.damageOffset = broken.offset;
        return out_;
    }
    out_.track = 0;
    out_.outcome = markerFound_ || unrestricted ? Outcome::Converted : Outcome::NotMakerFile;
    return out_;
}

void Walk::Track()
{
    std::uint64_t length = 0;
    std::size_t lengthField = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char byte = Next(Damage::EndsInTrackHeader);
        if (i == 4)
            lengthField = out_.copy.size();
        if (i >= 4)
            length = length * 256 + byte;
        out_.copy.push_back(byte);
    }
    runningStatus_ = 0;
    pendingDelta_ = 0;
    // An event that starts inside the declared length is read whole.
    const std::uint64_t end = pos_ + length;
    while (pos_ < end)
        Event();

    const std::uint64_t written = out_.copy.size() - lengthField - 4;
    if (written > 0xFFFFFFFF)
        throw Broken {Damage::TrackTooLong, pos_};
    for (int i = 0; i < 4; ++i)
        out_.copy[lengthField + i] = static_cast<unsigned char>(written >> (24 - 8 * i));
}

void Walk::Event()
{
    const std::uint64_t start = pos_;
    std::uint64_t delta = Quantity(Damage::DeltaTooLong);
    if (pos_ >= in_.size())
        throw Broken {Damage::EndsInsideTrack, in_.size()};
    delta += pendingDelta_;
    if (delta > kLargestQuantity)
        throw Broken {Damage::DeltaTooLarge, start};

    unsigned char status = in_[pos_];
    if (status < 0x80) {
        // Running status: this byte is the message's first data byte.
        if (runningStatus_ == 0)
            throw Broken {Damage::MissingStatus, pos_};
        status = runningStatus_;
    } else {
        ++pos_;
        if (status < 0xF0)
            runningStatus_ = status;
    }

    if (status < 0xF0) {
        // Both data bytes are read before the message is written.
        const bool twoDataBytes = (status & 0xE0) != 0xC0;
        const unsigned char first = Next(Damage::EndsInsideTrack);
        const unsigned char second = twoDataBytes ? Next(Damage::EndsInsideTrack) : 0;
        PutQuantity(out_.copy, delta);
        out_.copy.push_back(status);
        out_.copy.push_back(first);
        if (twoDataBytes)
            out_.copy.push_back(second);
        pendingDelta_ = 0;
    } else if (status == 0xFF) {
        const unsigned char type = Next(Damage::EndsInsideTrack);
        const std::uint64_t length = Quantity(Damage::LengthTooLong);
        const Bytes data = Take(length);
        if (HoldsMarker(data))
            markerFound_ = true;
        if (type == 0x05) {
            out_.lyrics.insert(out_.lyrics.end(), data.begin(), data.end());
            pendingDelta_ = delta;
        } else {
            PutQuantity(out_.copy, delta);
            out_.copy.push_back(0xFF);
            out_.copy.push_back(type);
            PutQuantity(out_.copy, length);
            Put(data);
            pendingDelta_ = 0;
        }
    } else if (status == 0xF0 || status == 0xF7) {
        // System exclusive and its escape: the length kept as stored.
        Bytes length;
        const Bytes data = Take(Quantity(Damage::LengthTooLong, &length));
        PutQuantity(out_.copy, delta);
        out_.copy.push_back(status);
        Put(length);
        Put(data);
        pendingDelta_ = 0;
    } else {
        // System common and real-time bytes have no place in a file: the
        // byte goes, its time goes to the next event.
        pendingDelta_ = delta;
    }
}

} // namespace

PlainResult PlainConvert(const Bytes& source, bool unrestricted)
{
    return Walk(source).Run(unrestricted);
}

} // namespace oracle
