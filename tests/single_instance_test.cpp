// The hand-over's block of names, as one start writes it and the window
// reads it, and the names made absolute before they leave.
#include "app/single_instance.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/api/win_api.h"
#include "tests/support/temp_folder.h"

namespace {

using Names = std::vector<std::string>;

// The block only points into bytes, so the string must outlive it and stay unchanged meanwhile.
// The size counts no terminating NUL.
COPYDATASTRUCT BlockOf(std::string& bytes, ULONG_PTR tag = kHandedFilesTag)
{
    return COPYDATASTRUCT {tag, static_cast<DWORD>(bytes.size()), bytes.data()};
}

// Names must survive the round trip byte for byte, outer blanks and non-ASCII letters included. An
// empty list comes back as a present but empty list, which is not the same as a refused block.
TEST(HandedNames, ComeBackAsTheyWereSent)
{
    const std::vector<Names> lists = {
        {},
        {"/music/a.mid"},
        {"/music/my song.mid", " leading and trailing blanks .mid "},
        {"C:\\Musik\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.mid",
         "/\xE6\xAD\x8C/\xE6\xAD\x8C.MID", "/music/b.mid"},
    };
    for (const Names& names : lists) {
        std::string bytes = JoinHandedNames(names);
        const auto back = SplitHandedNames(BlockOf(bytes));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, names);
    }
}

TEST(HandedNames, AreJoinedByNulsAndEmptyPiecesAreSkipped)
{
    // The NUL stands between names only, with none at the end: 5 + 1 + 7 = 13 bytes.
    EXPECT_EQ(JoinHandedNames({"a.mid", "b c.mid"}), std::string("a.mid\0b c.mid", 13));
    struct Case {
        std::string bytes;
        Names names;
    };
    // The lengths are spelled out because a string made from the literal alone would stop at its
    // first NUL. Leading, doubled and trailing NULs yield no empty names.
    const std::vector<Case> cases = {
        {std::string("\0\0", 2), {}},
        {std::string("a.mid\0", 6), {"a.mid"}},
        {std::string("\0a.mid\0\0b.mid", 13), {"a.mid", "b.mid"}},
    };
    // Each case is copied because BlockOf needs a string it may point into for writing.
    for (Case c : cases) {
        const auto names = SplitHandedNames(BlockOf(c.bytes));
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(*names, c.names);
    }
}

TEST(HandedNames, OnlyOurTagIsTaken)
{
    std::string bytes = JoinHandedNames({"/music/a.mid"});
    // Zero, the next value and the tag with every bit flipped must all be refused, although the
    // bytes themselves are well formed.
    for (const ULONG_PTR tag : {ULONG_PTR {0}, ULONG_PTR {kHandedFilesTag + 1}, ~ULONG_PTR {kHandedFilesTag}})
        EXPECT_FALSE(SplitHandedNames(BlockOf(bytes, tag)).has_value()) << tag;
    // The right tag does not help a block that claims four bytes but has no data pointer.
    const COPYDATASTRUCT missing {kHandedFilesTag, 4, nullptr};
    EXPECT_FALSE(SplitHandedNames(missing).has_value());
}

TEST(FullPathName, PutsTheCurrentFolderBeforeARelativeName)
{
    TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const std::string name = "my song \xCE\xBB.mid";
    // With no buffer the call returns the room needed, counting the terminating NUL; the second
    // call, which has that room, returns the length without it, hence needed - 1 below.
    const DWORD needed = GetFullPathName(name.c_str(), 0, nullptr, nullptr);
    std::string full(needed, '\0');
    const DWORD length = GetFullPathName(name.c_str(), needed, full.data(), nullptr);
    // The working folder belongs to the whole process, so it is put back before the assertions,
    // which may leave the test early, and before the temporary folder goes out of scope.
    std::filesystem::current_path(before);
    ASSERT_GT(needed, 0u);
    ASSERT_EQ(length, needed - 1);
    full.resize(length);
    // The working folder may be reported with symbolic links resolved, so the expected path is
    // made canonical too.
    EXPECT_EQ(FromUtf8(full), std::filesystem::canonical(folder.Path()) / FromUtf8(name));
    // An absolute name stays as it is.
    const std::string absolute = full;
    std::string again(needed, '\0');
    again.resize(GetFullPathName(absolute.c_str(), needed, again.data(), nullptr));
    EXPECT_EQ(again, absolute);
}

} // namespace
