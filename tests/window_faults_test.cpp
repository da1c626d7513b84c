// A file call of the write path failing while the window converts a dropped
// file: the window reads in smaller buffers on the worker thread while it
// takes its messages, and must come to the same answer as the command line
// (tests/file_faults_test.cpp).  The fault shim is linked into this program.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/outcome_text.h"
#include "platform/linux/headless/headless_backend.h"
#include "tests/oracle/plain_converter.h"
#include "tests/support/fault_shim.h"
#include "tests/support/smf.h"
#include "tests/support/window_mode.h"

using namespace smf;

namespace {

// Runs one dropped file through the window for each row of a fault table. The fixture answers
// boxes from the display's present callback, so the one Pump() in the test gets past a modal box
// to the end of the batch. The test fills real paths into the row, arms the shim, drops the file,
// and compares counts, box, message and folder with the row.
struct WindowFault {
    const char* name;
    // {source}, {copies}, {unnamed} and {staged} as in the command line's table.
    const char* faults;
    // True puts a copy in no_Lyric before the drop, which a failure must leave byte for byte;
    // false means that a failure may not even leave the folder.
    bool earlierCopy;
    const char* message; // the failure's reason; none when converted
};

void PrintTo(const WindowFault& row, std::ostream* out)
{
    *out << row.name;
}

// A semicolon separates two faults in one row. NamedFallback has a fault but no message: the
// refused tmpfile alone must still end in a whole copy.
const WindowFault kWindowFaults[] = {
    {"ReadOnTheWorker", "read EIO 3 {source}", true, "cannot read: Input/output error"},
    {"WriteFull", "write ENOSPC 1 {unnamed}", true, "cannot write @/song.mid: No space left on device"},
    {"CloseAfterTheName", "close EIO 1 {unnamed}", false,
     "cannot put the copy in place at @/song.mid: Input/output error"},
    {"NamedFallback", "tmpfile EOPNOTSUPP 1 {copies}", true, nullptr},
    {"NamedFallbackClose", "tmpfile EOPNOTSUPP 1 {copies}; close EIO 1 {staged}", true,
     "cannot put the copy in place at @/song.mid: Input/output error"},
};

std::string Filled(std::string text, const std::string& placeholder, const std::string& value)
{
    // The search goes on behind the inserted value. Filling "@" with a value that itself holds "@"
    // would otherwise find the same place again and never end.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

class WindowFaultTest : public WindowModeTest, public testing::WithParamInterface<WindowFault> {
protected:
    void SetUp() override
    {
        WindowModeTest::SetUp();
        // Every box that opens is answered at once.
        platform::headless::OnPresent([this](HWND window, const Picture&) {
            // A box may be presented more than once; its remembered handle gives it one count and
            // one Enter.
            if (window != state.mainWindow && window != lastBox) {
                lastBox = window;
                ++boxes;
                platform::headless::PressKey(VK_RETURN);
            }
        });
    }

    void TearDown() override
    {
        ArmFileFaults("");
        // The callback holds this, so it has to go before the fixture does.
        platform::headless::OnPresent(nullptr);
        WindowModeTest::TearDown();
    }

    HWND lastBox = nullptr;
    int boxes = 0;
};

TEST_P(WindowFaultTest, TellsWhyAndLeavesTheFilesAsTheyWereOrTheCopyWhole)
{
    const WindowFault& row = GetParam();
    const std::string place = std::filesystem::canonical(files.Path()).string();
    const std::string sourcePath = place + "/song.mid";
    const std::string copies = place + "/no_Lyric";
    const Bytes source = MakerFile(Join({Lyric(0, "one"), Meta(0, 0x01, Bytes(400 * 1024, 'a')), Lyric(5, "two"),
                                         NoteOn(1, 60, 64), Lyric(3, "three")}));
    const Bytes earlier = Text("an earlier copy");
    WriteBytes(sourcePath, source);
    if (row.earlierCopy) {
        std::filesystem::create_directory(copies);
        WriteBytes(copies + "/song.mid", earlier);
    }
    Start();

    std::string faults = Filled(row.faults, "{source}", sourcePath);
    faults = Filled(faults, "{unnamed}", copies + "/#");
    faults = Filled(faults, "{staged}", copies + "/.odelix-");
    faults = Filled(faults, "{copies}", copies);
    ArmFileFaults(faults.c_str());
    platform::headless::DropFiles(state.mainWindow, {sourcePath});
    Pump();
    const unsigned struck = StruckFileFaults();
    // Disarmed before the checks, whose own file reads must not meet a fault.
    ArmFileFaults("");

    // One fault plus one for each semicolon, so NamedFallbackClose needs two. A fault that never
    // struck would make the row prove nothing.
    EXPECT_EQ(struck, 1U + static_cast<unsigned>(std::count(faults.begin(), faults.end(), ';')))
        << "the faults that struck of " << faults;
    EXPECT_EQ(ReadBytes(sourcePath), source) << "the source changed";
    if (row.message == nullptr) {
        EXPECT_EQ(state.convertedCount, 1);
        EXPECT_EQ(boxes, 0);
        EXPECT_EQ(ReadBytes(copies + "/song.mid"), oracle::PlainConvert(source, false).copy);
        // The exact listing also shows that no staging file was left beside the copy.
        EXPECT_EQ(FolderEntries(copies), std::vector<std::string> {"song.mid"});
        return;
    }
    EXPECT_EQ(state.convertedCount, 0);
    EXPECT_EQ(state.failedCount, 1);
    EXPECT_EQ(boxes, 1) << "the failure's box";
    EXPECT_EQ(DescribeOutcome(state.lastOutcome, 1), Filled(row.message, "@", copies));
    if (row.earlierCopy) {
        EXPECT_EQ(ReadBytes(copies + "/song.mid"), earlier) << "the earlier copy changed";
        EXPECT_EQ(FolderEntries(copies), std::vector<std::string> {"song.mid"});
    } else {
        // The folder made for the failed copy has to be gone too.
        EXPECT_FALSE(FileExists(copies));
    }
}

INSTANTIATE_TEST_SUITE_P(EachCall, WindowFaultTest, testing::ValuesIn(kWindowFaults),
                         [](const testing::TestParamInfo<WindowFault>& row) { return row.param.name; });

} // namespace
