// Variable-length quantities and the buffered streams under them.
#include <functional>

#include <gtest/gtest.h>

#include "midi/byte_streams.h"
#include "midi/var_len.h"
#include "platform/unique_handle.h"
#include "tests/support/temp_folder.h"

namespace {

UniqueHandle Open(const std::string& path, DWORD access, DWORD disposition)
{
    return UniqueHandle(CreateFile(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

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
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](ByteWriter& out) { WriteVarLen(out, c.value); }), c.bytes) << c.value;
}

TEST(ReadVarLen, ReadsUpToFourBytes)
{
    struct Case {
        Bytes bytes;
        VarLenRead read;
        std::uint32_t value;
        std::uint64_t offsetAfter;
    };
    const Case cases[] = {
        {{0x00}, VarLenRead::Ok, 0, 1},
        {{0x80, 0x00}, VarLenRead::Ok, 0, 2},
        {{0x81, 0x00}, VarLenRead::Ok, 128, 2},
        {{0xFF, 0x7F, 0x55}, VarLenRead::Ok, 16383, 2},
        {{0xFF, 0xFF, 0xFF, 0x7F}, VarLenRead::Ok, 0x0FFFFFFF, 4},
        {{0x80, 0x80, 0x80, 0x80, 0x00}, VarLenRead::TooLong, 0, 5},
        {{0x81}, VarLenRead::EndOfFile, 0, 1},
        {{}, VarLenRead::EndOfFile, 0, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(folder / "in", c.bytes);
        UniqueHandle file = Open(folder / "in", GENERIC_READ, OPEN_EXISTING);
        ByteReader in(file.Get());
        std::uint32_t value = 0;
        EXPECT_EQ(ReadVarLen(in, value), c.read);
        if (c.read == VarLenRead::Ok) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(in.Offset(), c.offsetAfter);
    }
}

TEST(ByteWriter, PatchesAFieldInTheBufferOrAlreadyInTheFile)
{
    for (std::size_t before : {std::size_t {0}, kStreamBufferSize - 2, kStreamBufferSize * 3}) {
        const Bytes out = Written([&](ByteWriter& writer) {
            for (std::size_t i = 0; i < before; ++i)
                writer.Put(0x11);
            const std::uint64_t field = writer.Offset();
            writer.Write(Bytes {0, 0, 0, 0});
            for (int i = 0; i < 10; ++i)
                writer.Put(0x22);
            writer.PatchBigEndian32(field, 0x01020304);
            writer.Put(0x33);
        });
        ASSERT_EQ(out.size(), before + 15);
        EXPECT_EQ(Bytes(out.begin() + before, out.begin() + before + 4), (Bytes {1, 2, 3, 4})) << before;
        EXPECT_EQ(out[before + 4], 0x22);
        EXPECT_EQ(out.back(), 0x33);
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
    ASSERT_TRUE(in.Get(first));
    Bytes read {first};
    for (auto span = in.Take(1000); !span.empty(); span = in.Take(1000))
        read.insert(read.end(), span.begin(), span.end());
    EXPECT_EQ(read, data);
    EXPECT_EQ(in.Offset(), data.size());
    EXPECT_FALSE(in.Get(first));
    EXPECT_FALSE(in.Failed());
}

} // namespace
