// Variable-length quantities and the buffered streams under them.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "midi/byte_streams.h"
#include "midi/var_len.h"
#include "platform/common/unique_handle.h"
#include "tests/support/temp_folder.h"

namespace {

// Share mode 0 asks for sole use of the file, so a handle from here should be closed before the
// same path is opened again.
UniqueHandle Open(const std::string& path, DWORD access, DWORD disposition)
{
    return UniqueHandle(CreateFile(path.c_str(), access, 0, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
}

// Runs write on a fresh ByteWriter and returns what reached the file. The callback need not flush:
// that is done here, and the inner scope then closes the handle before the file is read back.
Bytes Written(const std::function<void(ByteWriter&)>& write)
{
    TempFolder folder;
    const std::string path = folder / "out";
    {
        UniqueHandle file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
        ByteWriter out(file.Get());
        write(out);
        EXPECT_TRUE(out.Flush());
    }
    return ReadBytes(path);
}

// Each byte carries seven bits, highest group first, with the top bit set on all but the last. 200
// is 1 * 128 + 72, so it becomes 0x81 0x48. The largest value here, 0x0FFFFFFF, fills four bytes.
TEST(WriteVarLen, WritesTheShortestForm)
{
    struct Case {
        std::uint32_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {8192, {0xC0, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        std::uint8_t buffer[kVarLenRoom] = {};
        // The returned pointer is one past the last byte written, so its distance from the
        // buffer's start is the encoded length.
        const std::uint8_t* end = WriteVarLen(buffer, c.value);
        EXPECT_EQ(Bytes(std::begin(buffer), std::begin(buffer) + (end - buffer)), c.bytes) << c.value;
    }
}

// Longer forms than needed are accepted: 0x80 0x00 reads as 0. Reading stops after the first byte
// with a clear top bit, so the 0x55 stays unread. Four bytes with the top bit set are refused,
// with the pointer left on the fifth.
TEST(ReadVarLen, ReadsUpToFourBytes)
{
    struct Case {
        Bytes bytes;
        bool ok;
        std::uint32_t value;
        std::size_t length; // bytes read, or the place of the fifth byte
    };
    const Case cases[] = {
        {{0x00}, true, 0, 1},
        {{0x80, 0x00}, true, 0, 2},
        {{0x81, 0x00}, true, 128, 2},
        {{0xFF, 0x7F, 0x55}, true, 16383, 2},
        {{0xFF, 0xFF, 0xFF, 0x7F}, true, 0x0FFFFFFF, 4},
        {{0x80, 0x80, 0x80, 0x80, 0x00}, false, 0, 4},
    };
    for (const Case& c : cases) {
        const std::uint8_t* p = c.bytes.data();
        std::uint32_t value = 0;
        EXPECT_EQ(ReadVarLen(p, value), c.ok);
        // After a refusal only the pointer's place is checked, not the value.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(static_cast<std::size_t>(p - c.bytes.data()), c.length);
    }
}

TEST(ByteWriter, PatchesAFieldInTheBufferOrAlreadyInTheFile)
{
    // The field starts at the very beginning, then two bytes before a buffer's worth is full, so
    // that its four bytes straddle that boundary, and last after three buffers' worth.
    for (std::size_t before : {std::size_t {0}, kWriteBufferSize - 2, kWriteBufferSize * 3}) {
        const Bytes out = Written([&](ByteWriter& writer) {
            for (std::size_t i = 0; i < before; ++i)
                writer.Put(0x11);
            const std::uint64_t field = writer.Offset();
            writer.Write(Bytes {0, 0, 0, 0});
            for (int i = 0; i < 10; ++i)
                writer.Put(0x22);
            // Patching must not move the writing position: the 0x33 put next has to land at the
            // end. The total is thus before + 4 + 10 + 1.
            writer.PatchBigEndian32(field, 0x01020304);
            writer.Put(0x33);
        });
        ASSERT_EQ(out.size(), before + 15);
        EXPECT_EQ(Bytes(out.begin() + before, out.begin() + before + 4), (Bytes {1, 2, 3, 4})) << before;
        EXPECT_EQ(out[before + 4], 0x22);
        EXPECT_EQ(out.back(), 0x33);
    }
}

TEST(ByteReader, WindowsHoldTheNextBytesWithZerosPastTheEnd)
{
    TempFolder folder;
    Bytes data(kStreamBufferSize + 20);
    // The values run from 1 to 251 and are never zero, so data cannot be mistaken for the zeros
    // expected past the end.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i % 251 + 1);
    WriteBytes(folder / "in", data);
    UniqueHandle file = Open(folder / "in", GENERIC_READ, OPEN_EXISTING);
    ByteReader in(file.Get());

    // Up to a few bytes before the buffer's end, then across it, then the end.
    for (std::size_t offset : {std::size_t {0}, kStreamBufferSize - 5, data.size() - 3}) {
        while (in.Offset() < offset) {
            const std::uint8_t* window = in.Window();
            // Steps of at most half a window keep the new position inside the window just fetched,
            // and the minimum makes the last step land exactly on offset.
            in.Advance(window + std::min<std::size_t>(kWindowSize / 2, offset - in.Offset()));
        }
        const std::uint8_t* window = in.Window();
        const auto held = std::min(kWindowSize, data.size() - offset);
        ASSERT_GE(static_cast<std::size_t>(in.End() - window), held);
        EXPECT_EQ(Bytes(window, window + held), Bytes(data.begin() + offset, data.begin() + offset + held));
        // Near the end of the file, End() marks where the real data stops, and a full window of
        // zeros must follow it.
        if (held < kWindowSize) {
            EXPECT_EQ(in.End(), window + held);
            EXPECT_EQ(Bytes(in.End(), in.End() + kWindowSize), Bytes(kWindowSize, 0));
        }
    }
}

TEST(ByteReader, TakesSpansAcrossBufferRefillsAndCountsOffsets)
{
    TempFolder folder;
    Bytes data(kStreamBufferSize + 100);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    WriteBytes(folder / "in", data);
    UniqueHandle file = Open(folder / "in", GENERIC_READ, OPEN_EXISTING);
    ByteReader in(file.Get());

    std::uint8_t first = 0;
    // Taking one byte first shifts the following spans off the multiples of 1000. Each span is
    // copied out before the next Take, and an empty one ends the loop.
    ASSERT_TRUE(in.Get(first));
    Bytes read {first};
    for (auto span = in.Take(1000); !span.empty(); span = in.Take(1000))
        read.insert(read.end(), span.begin(), span.end());
    EXPECT_EQ(read, data);
    EXPECT_EQ(in.Offset(), data.size());
    // Reaching the end makes Get return false, but it does not count as a failed read.
    EXPECT_FALSE(in.Get(first));
    EXPECT_FALSE(in.Failed());
}

} // namespace
