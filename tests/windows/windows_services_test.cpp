// Our layer over the Windows services: names in UTF-8 through the wide
// services, the profile with its fallback, standard error without a console.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/process_file.h"
#include "platform/api/win_api.h"
#include "platform/windows/profile.h"
#include "platform/windows/standard_output.h"
#include "platform/windows/wide_text.h"
#include "records/app_state.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

namespace {

// Greek and Japanese: outside every Western ANSI code page.
const std::string kGreek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.mid";
const std::string kJapanese = "\xE6\xAD\x8C.mid";

TEST(Utf8Names, ReachTheFileSystemWhole)
{
    TempFolder folder;
    for (const std::string& name : {kGreek, kJapanese}) {
        const std::string path = folder / name;
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        CloseHandle(file);
        // The same name, as the wide services see it.
        EXPECT_NE(GetFileAttributesW(platform::Widen(path).c_str()), INVALID_FILE_ATTRIBUTES) << path;
        EXPECT_EQ(FolderEntries(ToUtf8(folder.Path())), std::vector<std::string> {name});

        const std::string moved = folder / ("moved " + name);
        EXPECT_TRUE(MoveFileEx(path.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_NE(GetFileAttributes(moved.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(DeleteFile(moved.c_str()));
        EXPECT_EQ(GetFileAttributes(moved.c_str()), INVALID_FILE_ATTRIBUTES);

        const std::string subfolder = folder / ("no_Lyric " + name);
        EXPECT_TRUE(CreateDirectory(subfolder.c_str(), nullptr));
        EXPECT_TRUE(GetFileAttributes(subfolder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(RemoveDirectory(subfolder.c_str()));
    }
}

TEST(Utf8Names, LongPathNameCountsBytesAsTheEightBitServiceDoes)
{
    TempFolder folder;
    const std::string path = folder / kGreek;
    WriteBytes(path, {});
    const DWORD needed = GetLongPathName(path.c_str(), nullptr, 0);
    ASSERT_GT(needed, 0u);
    std::string buffer(needed, '\x7F');
    EXPECT_EQ(GetLongPathName(path.c_str(), buffer.data(), needed), needed - 1);
    EXPECT_EQ(std::string(buffer.c_str()), path);
    EXPECT_EQ(GetLongPathName(path.c_str(), buffer.data(), needed - 1), needed);
    EXPECT_EQ(GetLongPathName((folder / "missing.mid").c_str(), buffer.data(), needed), 0u);
}

// The 8.3 name the file system gives a path, in UTF-8; empty when it has none.
std::string ShortName(const std::string& path)
{
    const std::wstring wide = platform::Widen(path);
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    shortName.resize(length);
    return platform::Narrow(shortName);
}

// A file handed over by its short name, in a folder with a long name too:
// the copy goes beside it under the long name.
TEST(Utf8Names, TheCopyOfAFileNamedByItsShortNameTakesItsLongName)
{
    TempFolder folder;
    const std::string inner = folder / "Short words folder";
    ASSERT_TRUE(CreateDirectory(inner.c_str(), nullptr));
    for (const std::string& name :
         {std::string("\xCE\xA3\xCE\xBF\xCE\xBD\xCE\xAC\xCF\x84\xCE\xB1 \xCE\xB1\xCF\x81. 2.mid"),
          std::string("My long title.MID")}) {
        const std::string path = inner + "\\" + name;
        const Bytes source = smf::MakerFile(smf::Join({smf::Lyric(0, "la"), smf::NoteOn(1, 60, 64)}));
        WriteBytes(path, source);
        const std::string shortPath = ShortName(path);
        ASSERT_FALSE(shortPath.empty()) << path;
        ASSERT_NE(shortPath, path);
        AppState state;
        ProcessFile(state, shortPath);
        EXPECT_EQ(state.lastOutcome.result, FileResult::Converted) << shortPath;
        const std::string stem = name.substr(0, name.size() - 4);
        EXPECT_EQ(ReadBytes(inner + "\\no_Lyric\\" + stem + ".mid"), smf::MakerFile(smf::NoteOn(1, 60, 64)))
            << shortPath;
        EXPECT_EQ(FolderEntries(inner + "\\no_Lyric"), std::vector<std::string> {stem + ".mid"});
        DeleteFile((inner + "\\no_Lyric\\" + stem + ".mid").c_str());
        RemoveDirectory((inner + "\\no_Lyric").c_str());
    }
}

TEST(WideText, RoundTrips)
{
    for (const std::string& text : {std::string(), kGreek, kJapanese, std::string("plain.mid")})
        EXPECT_EQ(platform::Narrow(platform::Widen(text)), text);
    EXPECT_EQ(platform::Widen("\xC3\xA4"), L"\u00E4");
}

// The private profile in a folder of the test's own, as %APPDATA%.
class ProfileFallbackTest : public testing::Test {
protected:
    static constexpr const char* kSection = "Odelix Profile Test";

    void SetUp() override
    {
        const DWORD length = GetEnvironmentVariableW(L"APPDATA", saved_, MAX_PATH);
        hadAppData_ = length > 0 && length < MAX_PATH;
        SetEnvironmentVariableW(L"APPDATA", platform::Widen(ToUtf8(appData_.Path())).c_str());
        WriteProfileStringA(kSection, nullptr, nullptr);
    }

    void TearDown() override
    {
        WriteProfileStringA(kSection, nullptr, nullptr);
        SetEnvironmentVariableW(L"APPDATA", hadAppData_ ? saved_ : nullptr);
    }

    std::string PrivateFile() const { return appData_ / "Odelix\\win.ini"; }

    void WritePrivate(const char* key, const char* value)
    {
        std::filesystem::create_directories(appData_.Path() / "Odelix");
        WritePrivateProfileStringW(platform::Widen(kSection).c_str(), platform::Widen(key).c_str(),
                                   platform::Widen(value).c_str(), platform::PrivateProfilePath().c_str());
    }

    UINT ReadPrivate(const char* key, INT fallback)
    {
        return GetPrivateProfileIntW(platform::Widen(kSection).c_str(), platform::Widen(key).c_str(), fallback,
                                     platform::PrivateProfilePath().c_str());
    }

    TempFolder appData_;
    wchar_t saved_[MAX_PATH] = {};
    bool hadAppData_ = false;
};

TEST_F(ProfileFallbackTest, WinIniIsUsedWhileItCanBeWritten)
{
    EXPECT_EQ(platform::Narrow(platform::PrivateProfilePath()), PrivateFile());
    EXPECT_TRUE(WriteProfileString(kSection, "x", "-5"));
    EXPECT_EQ(static_cast<INT>(GetProfileIntA(kSection, "x", 10)), -5);
    EXPECT_EQ(static_cast<INT>(GetProfileInt(kSection, "x", 10)), -5);
    EXPECT_EQ(GetProfileInt(kSection, "y", 10), 10u);
    EXPECT_FALSE(FileExists(PrivateFile()));
}

TEST_F(ProfileFallbackTest, ThePrivateFileIsReadFirstAndTakesTheWrites)
{
    WriteProfileStringA(kSection, "x", "1");
    WriteProfileStringA(kSection, "y", "2");
    WritePrivate("x", "300");
    WritePrivate("h", "0");
    EXPECT_EQ(GetProfileInt(kSection, "x", 10), 300u);
    EXPECT_EQ(GetProfileInt(kSection, "h", 1), 0u);
    // A key the private file lacks comes from WIN.INI, then the default.
    EXPECT_EQ(GetProfileInt(kSection, "y", 10), 2u);
    EXPECT_EQ(GetProfileInt(kSection, "l", 7), 7u);

    EXPECT_TRUE(WriteProfileString(kSection, "y", "-40"));
    EXPECT_EQ(static_cast<INT>(ReadPrivate("y", 0)), -40);
    EXPECT_EQ(GetProfileIntA(kSection, "y", 10), 2u);
    EXPECT_EQ(static_cast<INT>(GetProfileInt(kSection, "y", 10)), -40);
}

// The private file is chosen by its being there, not by what it holds: an
// empty one still takes every write, a removal too, which lets WIN.INI's
// value show through again.
TEST_F(ProfileFallbackTest, AnEmptyPrivateFileTakesTheWritesWinIniTheReads)
{
    WriteProfileStringA(kSection, "x", "1");
    std::filesystem::create_directories(appData_.Path() / "Odelix");
    WriteBytes(PrivateFile(), {});
    EXPECT_EQ(GetProfileInt(kSection, "x", 10), 1u);

    EXPECT_TRUE(WriteProfileString(kSection, "x", "5"));
    EXPECT_EQ(ReadPrivate("x", 0), 5u);
    EXPECT_EQ(GetProfileInt(kSection, "x", 10), 5u);

    EXPECT_TRUE(WriteProfileString(kSection, "x", nullptr));
    EXPECT_EQ(ReadPrivate("x", 7), 7u);
    EXPECT_EQ(GetProfileInt(kSection, "x", 10), 1u);
    EXPECT_EQ(GetProfileIntA(kSection, "x", 10), 1u);
}

// A line break would make lines the caller never wrote, in WIN.INI as in
// the private file.
TEST_F(ProfileFallbackTest, ALineBreakIsRefusedWhereverTheWriteGoes)
{
    for (const bool privateFile : {false, true}) {
        SCOPED_TRACE(privateFile ? "the private file" : "WIN.INI");
        if (privateFile)
            WritePrivate("x", "1");
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(WriteProfileString(kSection, "x", "2\r\n[Injected]\r\ny=3"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_FALSE(WriteProfileString(kSection, "x\n", "2"));
        EXPECT_EQ(GetProfileIntA("Injected", "y", 10), 10u);
        EXPECT_EQ(GetProfileInt(kSection, "x", 10), privateFile ? 1u : 10u);
    }
}

// The private file is replaced whole and keeps what the change does not
// touch: the other sections, its line endings, and the mark of a file saved
// as UTF-8 or UTF-16.
TEST_F(ProfileFallbackTest, ThePrivateFileKeepsItsTextAndItsEncoding)
{
    const std::string before = "[Other]\r\nkeep=me\r\n\r\n[Odelix Profile Test]\r\nx=1\r\n";
    const std::string after = "[Other]\r\nkeep=me\r\n\r\n[Odelix Profile Test]\r\nx=1\r\ny=-2\r\n";
    const auto utf16 = [](const std::string& text) {
        std::string bytes;
        for (char c : text)
            bytes += {c, '\0'};
        return bytes;
    };
    const auto asIs = [](const std::string& text) { return text; };
    const struct {
        const char* name;
        std::string mark;
        std::function<std::string(const std::string&)> encode;
    } cases[] = {{"ANSI", "", asIs}, {"UTF-8", "\xEF\xBB\xBF", asIs}, {"UTF-16", "\xFF\xFE", utf16}};
    std::filesystem::create_directories(appData_.Path() / "Odelix");
    for (const auto& c : cases) {
        const std::string text = c.mark + c.encode(before);
        WriteBytes(PrivateFile(), Bytes(text.begin(), text.end()));
        EXPECT_TRUE(WriteProfileString(kSection, "y", "-2")) << c.name;
        const Bytes written = ReadBytes(PrivateFile());
        EXPECT_EQ(std::string(written.begin(), written.end()), c.mark + c.encode(after)) << c.name;
        EXPECT_EQ(ReadPrivate("x", 0), 1u) << c.name;
        EXPECT_EQ(static_cast<INT>(ReadPrivate("y", 0)), -2) << c.name;
        EXPECT_EQ(FolderEntries(appData_ / "Odelix"), std::vector<std::string> {"win.ini"}) << c.name;
    }
}

// On a full disk a change that makes the private file longer fails and
// leaves it as it was; once there is room again it goes through.  The disk
// is a small file system that test-windows.sh mounts and names in
// ODELIX_FULL_DISK_FOLDER.
TEST_F(ProfileFallbackTest, AFullDiskLeavesThePrivateFileWhole)
{
    wchar_t disk[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ODELIX_FULL_DISK_FOLDER", disk, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        GTEST_SKIP() << "ODELIX_FULL_DISK_FOLDER names no small file system to fill";
    const std::string folder = platform::Narrow(disk) + "\\odelix-profile-test";
    std::filesystem::remove_all(FromUtf8(folder));
    ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr)) << folder;
    ASSERT_TRUE(CreateDirectory((folder + "\\Odelix").c_str(), nullptr));
    SetEnvironmentVariableW(L"APPDATA", platform::Widen(folder).c_str());
    const std::string privateFile = folder + "\\Odelix\\win.ini";

    // Just under a page of the file system, so that the change needs a
    // new block where a rewrite in place would cut the file.
    std::string text = "[Other]\r\n";
    for (int i = 0; text.size() < 4000; ++i)
        text += "key" + std::to_string(i) + "=" + std::string(40, static_cast<char>('a' + i % 26)) + "\r\n";
    text += "\r\n[Odelix Profile Test]\r\nx=1\r\n";
    const Bytes original(text.begin(), text.end());
    WriteBytes(privateFile, original);

    const std::string filler = folder + "\\filler";
    {
        HANDLE file = CreateFile(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const std::string block(4096, 'f');
        DWORD written = 0;
        for (DWORD size : {4096u, 1u}) {
            while (WriteFile(file, block.data(), size, &written, nullptr) && written == size) {}
        }
        CloseHandle(file);
    }
    const std::string value(200, '7');
    EXPECT_FALSE(WriteProfileString(kSection, "y", value.c_str()));
    EXPECT_EQ(ReadBytes(privateFile), original);
    EXPECT_EQ(FolderEntries(folder + "\\Odelix"), std::vector<std::string> {"win.ini"});

    ASSERT_TRUE(DeleteFile(filler.c_str()));
    EXPECT_TRUE(WriteProfileString(kSection, "y", value.c_str()));
    const std::string expected = text + "y=" + value + "\r\n";
    EXPECT_EQ(ReadBytes(privateFile), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(FolderEntries(folder + "\\Odelix"), std::vector<std::string> {"win.ini"});
    SetEnvironmentVariableW(L"APPDATA", platform::Widen(ToUtf8(appData_.Path())).c_str());
    std::filesystem::remove_all(FromUtf8(folder));
}

// Standard error as a pipe, the way a shell or Wine passes it on: UTF-8 lines
// ending in CR LF.
TEST(StandardOutput, WritesUtf8LinesToAValidHandle)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, writeEnd);
    {
        platform::StandardOutput errors(STD_ERROR_HANDLE);
        errors << "odelix: " << kGreek << ": not a Tunari file\n";
        errors << "odelix: b.mid: format 2 or higher\n";
    }
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(writeEnd);
    std::string received;
    char chunk[256];
    DWORD count = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &count, nullptr) && count > 0)
        received.append(chunk, count);
    CloseHandle(readEnd);
    EXPECT_EQ(received, "odelix: " + kGreek + ": not a Tunari file\r\nodelix: b.mid: format 2 or higher\r\n");
}

// A pipe, a file or a device as standard error is somewhere to write; no
// handle, or one of no file kind, is not.
TEST(StandardOutput, AStandardHandleToWriteToIsAFileAPipeOrADevice)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    TempFolder folder;
    HANDLE file = CreateFile((folder / "err.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    HANDLE device = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    const struct {
        const char* what;
        HANDLE handle;
        bool writable;
    } cases[] = {{"a pipe", writeEnd, true},
                 {"a file", file, true},
                 {"NUL", device, true},
                 {"no handle", nullptr, false},
                 {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE, false},
                 {"an event", event, false}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsWritableHandle(c.handle), c.writable) << c.what;
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, writeEnd);
    EXPECT_TRUE(platform::CanWriteStandardError());
    SetStdHandle(STD_ERROR_HANDLE, saved);
    for (HANDLE handle : {readEnd, writeEnd, file, device, event})
        CloseHandle(handle);
}

// The nearest whole number to DPI / 96, half rounding up, at least 1.
TEST(ScaledWindows, TheScaleOfADpi)
{
    const struct {
        UINT dpi;
        int scale;
    } cases[] = {{0, 1},   {72, 1},  {96, 1},  {120, 1}, {143, 1}, {144, 2},
                 {168, 2}, {192, 2}, {239, 2}, {240, 3}, {288, 3}, {384, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleOfDpi(c.dpi), c.scale) << c.dpi << " DPI";
}

LPARAM lastPress = 0;

LRESULT CALLBACK RecordPress(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        lastPress = lParam;
    return DefWindowProc(window, message, wParam, lParam);
}

// ODELIX_SCALE=2: the window and its border twice their size on the
// screen; its client area and the mouse's place in it at 96 DPI.
TEST(ScaledWindows, AWindowAtTheAskedScale)
{
    ASSERT_TRUE(SetEnvironmentVariableA("ODELIX_SCALE", "2"));
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = RecordPress;
    windowClass.lpszClassName = "OdelixScaledTest";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND window = CreateWindowEx(0, "OdelixScaledTest", "", WS_POPUP | WS_BORDER, 10, 20, 100, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    SetEnvironmentVariableA("ODELIX_SCALE", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowScale(window), 2);
    RECT outer {};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    EXPECT_EQ(outer.right - outer.left, 200);
    EXPECT_EQ(outer.bottom - outer.top, 100);
    RECT client {};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 98);
    EXPECT_EQ(client.bottom, 48);
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(41, 21));
    EXPECT_EQ(GET_X_LPARAM(lastPress), 20);
    EXPECT_EQ(GET_Y_LPARAM(lastPress), 10);
    // Drawing goes to the 96-DPI bitmap, which ReleaseDC shows.
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
    BITMAP bitmap {};
    ASSERT_NE(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bitmap, &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, 98);
    EXPECT_EQ(bitmap.bmHeight, 48);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(WindowScale(window), 1);
    UnregisterClass("OdelixScaledTest", nullptr);
}

// The creation messages a window got, with the lpParam each one brought
// and the window's user data when it came.
struct Creation {
    UINT message;
    void* param;
    LONG_PTR userData;
};
std::vector<Creation> creations;
int refusal = 0; // lpParam of a window whose WM_NCCREATE answers FALSE

LRESULT CALLBACK KeepCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LONG_PTR userData = GetWindowLongPtr(window, GWLP_USERDATA);
    if (message == WM_GETMINMAXINFO)
        creations.push_back(Creation {message, nullptr, userData});
    if (message == WM_NCCREATE || message == WM_CREATE) {
        void* param = reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams;
        creations.push_back(Creation {message, param, userData});
        if (message == WM_NCCREATE) {
            if (param == &refusal)
                return FALSE;
            SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(param));
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Our CreateWindowEx hands lpParam on to WM_NCCREATE and WM_CREATE, for a
// window and its child, and the user data each keeps is its own.
TEST(ScaledWindows, CreationHandsLpParamOnAndEachWindowKeepsItsUserData)
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = KeepCreation;
    windowClass.lpszClassName = "OdelixCreationTest";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    int first = 0;
    int second = 0;
    for (const bool child : {false, true}) {
        creations.clear();
        HWND parent = nullptr;
        if (child) {
            parent =
                CreateWindowEx(0, "OdelixCreationTest", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, &first);
            ASSERT_NE(parent, nullptr);
            creations.clear();
        }
        void* param = child ? &second : &first;
        HWND window = CreateWindowEx(0, "OdelixCreationTest", "", child ? WS_CHILD : WS_POPUP | WS_BORDER, 1, 2, 30, 40,
                                     parent, nullptr, nullptr, param);
        ASSERT_NE(window, nullptr) << (child ? "child" : "top-level");
        // What comes before WM_NCCREATE, and WM_NCCREATE itself, finds no
        // value; what comes after finds the one WM_NCCREATE kept.
        std::vector<UINT> order;
        LONG_PTR kept = 0;
        for (const Creation& c : creations) {
            EXPECT_EQ(c.userData, kept) << c.message;
            if (c.message == WM_GETMINMAXINFO)
                continue;
            order.push_back(c.message);
            EXPECT_EQ(c.param, param) << c.message;
            kept = reinterpret_cast<LONG_PTR>(param);
        }
        EXPECT_EQ(order, (std::vector<UINT> {WM_NCCREATE, WM_CREATE})) << (child ? "child" : "top-level");
        EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(param));
        if (parent) {
            EXPECT_EQ(GetWindowLongPtr(parent, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&first));
            EXPECT_EQ(SetWindowLongPtr(window, GWLP_USERDATA, 5), reinterpret_cast<LONG_PTR>(&second));
            EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 5);
            EXPECT_EQ(GetWindowLongPtr(parent, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&first));
            EXPECT_TRUE(DestroyWindow(parent));
        } else {
            EXPECT_TRUE(DestroyWindow(window));
        }
    }
    EXPECT_EQ(CreateWindowEx(0, "OdelixCreationTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &refusal),
              nullptr);
    EXPECT_TRUE(UnregisterClass("OdelixCreationTest", nullptr));
}

} // namespace
