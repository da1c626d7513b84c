// The window system as a program sees it: drawing, paint cycles, input
// turned into messages, the push button, message boxes and dropped files.
#include <vector>

#include <gtest/gtest.h>

#include "platform/api/win_api.h"
#include "tests/support/headless_display.h"

namespace headless = platform::headless;

namespace {

// One message as RecordingProc saw it. The parameters are kept raw, so a test picks them apart
// afterwards with LOWORD, GET_X_LPARAM and the like.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by every window of the recording class, in order of arrival and without saying which
// window got the message. Tests that look at received[0] clear it just before the input they
// examine.
std::vector<Received> received;
// What RecordingProc answers to every hit test. HTCLIENT turns a press into client messages; a
// test sets HTCAPTION to have the window dragged or to get non-client messages.
LRESULT hitAnswer = HTCLIENT;

// Hit tests are answered before anything is recorded, and painting and creation messages are left
// out, so received[0] is the first message a test caused and counts such as "exactly one" hold.
// Whatever is recorded still goes on to DefWindowProc, which the Alt+F4 and paint tests rely on.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCHITTEST)
        return hitAnswer;
    if (message != WM_PAINT && message != WM_ERASEBKGND && message != WM_NCCREATE && message != WM_CREATE)
        received.push_back(Received {message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

// The screen and the window class last for the whole suite, while the recorded messages and the
// windows belong to one test. Tests that need another class register and unregister it themselves.
class WindowSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The message box tests count on this size: the widest box allowed is worked out from 800.
        headless::Use(800, 600);
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = RecordingProc;
        // The light grey of this brush is the 192, 192, 192 (0xC0C0C0) that tests expect wherever
        // nothing was drawn after the erase.
        windowClass.hbrBackground = GetStockObject(LTGRAY_BRUSH);
        windowClass.lpszClassName = "TestWindow";
        RegisterClass(&windowClass);
    }
    // A class with windows left cannot be unregistered, so this depends on TearDown having
    // destroyed those of each test.
    static void TearDownTestSuite() { UnregisterClass("TestWindow", nullptr); }

    void SetUp() override
    {
        received.clear();
        hitAnswer = HTCLIENT;
    }

    // Many windows are already gone here, destroyed by the test or along with their parent, and a
    // failed creation leaves a null handle in the list. IsWindow skips all of these.
    void TearDown() override
    {
        for (HWND window : made)
            if (IsWindow(window))
                DestroyWindow(window);
    }

    // Creates a window and notes it for TearDown. The id travels in the menu parameter, which for
    // a child window is its control id. No creation parameter is passed, so a test that needs one
    // calls CreateWindow itself.
    HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, int id = 0,
              const char* className = "TestWindow")
    {
        HWND window = CreateWindow(className, "test", style, x, y, width, height, parent,
                                   reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
        made.push_back(window);
        return window;
    }

    // Handles what is waiting and returns once the queue is empty, where GetMessage would block.
    // The guard ends the loop after 10000 messages, because a WM_PAINT comes back for as long as
    // its window stays unpainted.
    static void Pump()
    {
        MSG message {};
        for (int guard = 0; guard < 10000 && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }

    // True if at least one such message was recorded since the last clear, for whichever window.
    static bool Got(UINT message)
    {
        for (const Received& r : received)
            if (r.message == message)
                return true;
        return false;
    }

    // Handles in order of creation, so a parent comes before children made after it and takes them
    // along when TearDown destroys it.
    std::vector<HWND> made;
};

// Ids of the timers whose messages reached RecordTimer; the timer test clears it before use.
std::vector<UINT_PTR> timerProcCalls;

// Stands in for the window procedure when given to SetTimer: dispatching the timer's message calls
// this, and RecordingProc does not see it.
void RecordTimer(HWND, UINT message, UINT_PTR id, DWORD)
{
    if (message == WM_TIMER)
        timerProcCalls.push_back(id);
}

// Waits up to 5 s for a timer message of the window; false when none came.
bool NextTimer(HWND window, MSG& message)
{
    const DWORD start = GetTickCount();
    // The unsigned difference stays right even when the tick count wraps to 0 between the two
    // readings.
    while (GetTickCount() - start < 5000) {
        // The filter takes timer messages of this window and leaves everything else in the queue.
        if (PeekMessage(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE))
            return true;
        WaitMessage();
    }
    return false;
}

TEST_F(WindowSystemTest, ATimerComesAfterItsIntervalWhenNothingElseWaitsUntilItIsKilled)
{
    HWND window = Make(WS_POPUP, 10, 10, 30, 20);
    MSG message {};
    ASSERT_EQ(SetTimer(window, 7, 600000, nullptr), 7u);
    EXPECT_FALSE(PeekMessage(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) << "not due for ten minutes";
    // Set again, it starts anew with the new interval.
    ASSERT_EQ(SetTimer(window, 7, 20, nullptr), 7u);
    // Read after SetTimer, so once 40 ms have passed from here the 20 ms timer is surely due. Both
    // it and the posted command are then waiting, and the unfiltered PeekMessage below shows which
    // goes first.
    const DWORD set = GetTickCount();
    PostMessage(window, WM_COMMAND, 1, 0);
    while (GetTickCount() - set < 40)
        WaitMessage();
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_COMMAND) << "the posted message first";
    ASSERT_TRUE(NextTimer(window, message));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_TRUE(NextTimer(window, message)) << "it repeats";
    EXPECT_TRUE(KillTimer(window, 7));
    // The second call fails because the timer is already gone.
    EXPECT_FALSE(KillTimer(window, 7));
    // Drains whatever is still queued before the record is cleared, so that a WM_TIMER seen later
    // could come only from a timer still running. The 60 ms waited below are three of its
    // intervals.
    Pump();
    received.clear();
    const DWORD killed = GetTickCount();
    while (GetTickCount() - killed < 60)
        Pump();
    EXPECT_FALSE(Got(WM_TIMER)) << "killed";

    // A timer's procedure takes its message; the timer ends with its window.
    timerProcCalls.clear();
    ASSERT_EQ(SetTimer(window, 8, 10, RecordTimer), 8u);
    ASSERT_TRUE(NextTimer(window, message));
    DispatchMessage(&message);
    EXPECT_EQ(timerProcCalls, (std::vector<UINT_PTR> {8}));
    EXPECT_FALSE(Got(WM_TIMER)) << "not the window's procedure";
    // Timer 8 is still running here. The failing KillTimer after this shows that it went with the
    // window.
    DestroyWindow(window);
    EXPECT_FALSE(KillTimer(window, 8));
    EXPECT_EQ(SetTimer(window, 9, 10, nullptr), 0u) << "no window";
}

TEST_F(WindowSystemTest, ShapesCoverThePixelsWindowsGivesThem)
{
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
    // The window has to be erased with the class brush first, or the grey expected around the
    // shapes would not be there yet.
    Pump();
    HDC dc = GetDC(window);
    // Rectangle: right and bottom lie outside; the outline is the pen's.
    Rectangle(dc, 2, 2, 6, 5);
    // The rectangle 2, 2, 6, 5 covers columns 2 to 5 and rows 2 to 4. So (5, 4) is its last
    // outline corner, (3, 3) lies in the white default brush, and column 6 and row 5 keep the
    // grey.
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 6, 3), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 3, 5), RGB(192, 192, 192));
    // A line leaves out its end point, and the next one starts there.
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // The old pen is kept to be selected again below, since a pen must not be deleted while a
    // device context holds it.
    HGDIOBJ previous = SelectObject(dc, red);
    MoveToEx(dc, 10, 20, nullptr);
    LineTo(dc, 15, 20);
    LineTo(dc, 15, 25);
    // The first line draws columns 10 to 14 of row 20. The second starts at (15, 20) and draws
    // rows 20 to 24, so the corner is red thanks to the second line and (15, 25) stays grey.
    EXPECT_EQ(GetPixel(dc, 10, 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 24), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 25), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 9, 20), RGB(192, 192, 192));
    SelectObject(dc, previous);
    DeleteObject(red);
    // Opaque text fills its cell with the background colour; transparent
    // text leaves what is there.
    SetBkColor(dc, RGB(0, 0, 255));
    SIZE extent {};
    ASSERT_TRUE(GetTextExtentPoint(dc, "i", 1, &extent));
    EXPECT_EQ(extent.cy, 16);
    // No mode has been set yet, so this uses the opaque one a new device context starts with.
    // Pixel (20, 0) is the top left corner of the cell, clear of the letter itself.
    TextOut(dc, 20, 0, "i", 1);
    EXPECT_EQ(GetPixel(dc, 20, 0), RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 30, 0, "i", 1);
    EXPECT_EQ(GetPixel(dc, 30, 0), RGB(192, 192, 192));
    ReleaseDC(window, dc);
    // Drawn outside a paint cycle, it shows at once.
    EXPECT_EQ(headless::Shown(window).At(3, 3), 0xFFFFFFu);
}

TEST_F(WindowSystemTest, AClassIsUnregisteredOnlyWithoutWindowsAndCanThenBeRegisteredAnew)
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "PassingWindow";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND window = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, "PassingWindow");
    ASSERT_NE(window, nullptr);
    // The name is given in lower case on purpose: class names are matched without regard to case.
    EXPECT_FALSE(UnregisterClass("passingwindow", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClass("passingwindow", nullptr));
    EXPECT_FALSE(UnregisterClass("PassingWindow", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(CreateWindow("PassingWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // The same structure serves again, which shows that nothing of the first registration stands
    // in the way.
    ASSERT_NE(RegisterClass(&windowClass), 0);
    window = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, "PassingWindow");
    EXPECT_NE(window, nullptr);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClass("PassingWindow", nullptr));
}

// What the creation messages of a window brought, in their order.
struct Creation {
    UINT message;
    // A copy, because the structure behind lParam is good only while the message is handled, and
    // the test compares it after creation.
    CREATESTRUCT create;
    LONG_PTR userData; // the window's when the message came
};
std::vector<Creation> creations;
int refusal = 0; // a window made with &refusal as lpParam answers WM_NCCREATE with FALSE

// Notes each creation message with the user data found at that moment, then on WM_NCCREATE stores
// lpCreateParams there. As the note is taken first, it shows 0 at WM_NCCREATE and the stored
// pointer at WM_CREATE.
LRESULT KeepingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE || message == WM_CREATE) {
        const CREATESTRUCT create = lParam ? *reinterpret_cast<const CREATESTRUCT*>(lParam) : CREATESTRUCT {};
        creations.push_back(Creation {message, create, GetWindowLongPtr(window, GWLP_USERDATA)});
        if (message == WM_NCCREATE) {
            // Compares the address; the value of refusal plays no part. Returning here skips both
            // storing the user data and DefWindowProc, and the window is not made.
            if (create.lpCreateParams == &refusal)
                return FALSE;
            SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create.lpCreateParams));
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WindowSystemTest, CreationHandsLpParamToWmNcCreateAndWmCreateAndEachWindowKeepsItsUserData)
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = KeepingProc;
    windowClass.lpszClassName = "KeepingWindow";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    creations.clear();
    // These two serve through their addresses, which tell the windows apart; their values are not
    // read.
    int first = 0;
    int second = 0;
    HWND top = CreateWindowEx(WS_EX_TOPMOST, "KeepingWindow", "kept", WS_POPUP | WS_BORDER, 10, 20, 30, 40, nullptr,
                              nullptr, nullptr, &first);
    // The child made next is not noted, as it is destroyed together with this window.
    made.push_back(top);
    ASSERT_NE(top, nullptr);
    HWND child = CreateWindow("KeepingWindow", "", WS_CHILD, 1, 2, 3, 4, top, reinterpret_cast<HMENU>(std::intptr_t(7)),
                              nullptr, &second);
    ASSERT_NE(child, nullptr);

    // Two windows with two messages each. An ASSERT, since the loop below indexes the table of
    // four by this count.
    ASSERT_EQ(creations.size(), 4u);
    const struct {
        UINT message;
        HWND parent;
        void* param;
        int x, y, cx, cy;
        DWORD style, exStyle;
        LONG_PTR userData;
    } expected[] = {
        {WM_NCCREATE, nullptr, &first, 10, 20, 30, 40, WS_POPUP | WS_BORDER, WS_EX_TOPMOST, 0},
        {WM_CREATE, nullptr, &first, 10, 20, 30, 40, WS_POPUP | WS_BORDER, WS_EX_TOPMOST,
         reinterpret_cast<LONG_PTR>(&first)},
        {WM_NCCREATE, top, &second, 1, 2, 3, 4, WS_CHILD, 0, 0},
        {WM_CREATE, top, &second, 1, 2, 3, 4, WS_CHILD, 0, reinterpret_cast<LONG_PTR>(&second)},
    };
    for (std::size_t i = 0; i < creations.size(); ++i) {
        const Creation& c = creations[i];
        const auto& e = expected[i];
        EXPECT_EQ(c.message, e.message) << i;
        EXPECT_EQ(c.create.lpCreateParams, e.param) << i;
        EXPECT_EQ(c.create.hwndParent, e.parent) << i;
        EXPECT_EQ(c.create.x, e.x) << i;
        EXPECT_EQ(c.create.y, e.y) << i;
        EXPECT_EQ(c.create.cx, e.cx) << i;
        EXPECT_EQ(c.create.cy, e.cy) << i;
        // The structure holds the style as a signed LONG. WS_POPUP sets the top bit, so the cast
        // is needed to compare it with the unsigned value.
        EXPECT_EQ(static_cast<DWORD>(c.create.style), e.style) << i;
        EXPECT_EQ(c.create.dwExStyle, e.exStyle) << i;
        EXPECT_STREQ(c.create.lpszClass, "KeepingWindow") << i;
        EXPECT_EQ(c.userData, e.userData) << "user data at message " << i;
    }
    EXPECT_STREQ(creations[0].create.lpszName, "kept");
    // For a child window the menu field carries its control id.
    EXPECT_EQ(creations[2].create.hMenu, reinterpret_cast<HMENU>(std::intptr_t(7)));

    // Each window keeps its own value; a set gives the one before.
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&first));
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&second));
    EXPECT_EQ(SetWindowLongPtr(top, GWLP_USERDATA, -5), reinterpret_cast<LONG_PTR>(&first));
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), -5);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&second));
    // A window made without a value has 0.
    HWND plain = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetWindowLongPtr(plain, GWLP_USERDATA), 0);

    // Other indexes are not kept, and a window gone has none.
    SetLastError(ERROR_SUCCESS);
    // The result 0 could also mean that the earlier value was 0. The last error tells the two
    // apart, which is why it is cleared first.
    EXPECT_EQ(SetWindowLongPtr(top, -4, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(GetWindowLongPtr(top, -4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    DestroyWindow(top);
    // Destroying the parent took the child too, so both handles now serve as examples of a window
    // that is gone.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SetWindowLongPtr(child, GWLP_USERDATA, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // A window whose procedure refuses WM_NCCREATE is not made, and gets
    // no WM_CREATE; its class has no window left.
    creations.clear();
    EXPECT_EQ(
        CreateWindow("KeepingWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, &refusal),
        nullptr);
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].message, WM_NCCREATE);
    EXPECT_TRUE(UnregisterClass("KeepingWindow", nullptr));
}

TEST_F(WindowSystemTest, PaintComesAfterPostedMessagesAndOnlyUntilPainted)
{
    // A window made visible needs painting from the start, so a WM_PAINT is already pending when
    // the command is posted.
    HWND window = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 10, 10, 30, 20);
    PostMessage(window, WM_COMMAND, 7, 0);
    MSG message {};
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_COMMAND);
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    // Taking a WM_PAINT with PM_REMOVE does not settle it. Only the painting done when it is
    // dispatched ends it, here in DefWindowProc.
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT) << "a paint message stays until the window is painted";
    DispatchMessage(&message);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    // Erased with the class brush, inside the border.
    const headless::Picture shown = headless::Shown(window);
    // The border is one pixel wide, so (0, 0) is border and (1, 1) is the first client pixel.
    EXPECT_EQ(shown.At(0, 0), 0x000000u);
    EXPECT_EQ(shown.At(1, 1), 0xC0C0C0u);
    InvalidateRect(window, nullptr, TRUE);
    // Invalidating the painted window is enough to bring a new WM_PAINT.
    EXPECT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
}

// The child covers pixels 5 to 14 each way, so (8, 8) lies on it and (20, 20) beside it. With
// WS_CLIPCHILDREN the parent's black fill leaves the child grey; without the style it runs over
// it.
TEST_F(WindowSystemTest, AParentThatClipsItsChildrenDrawsAroundThem)
{
    for (DWORD clip : {DWORD {WS_CLIPCHILDREN}, DWORD {0}}) {
        SCOPED_TRACE(clip);
        HWND parent = Make(WS_POPUP | WS_VISIBLE | clip, 0, 0, 40, 40);
        Make(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, parent, 3);
        // Parent and child must both be painted before the fill, or there would be no grey child
        // to keep or to cover.
        Pump();
        HDC dc = GetDC(parent);
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        const RECT all {0, 0, 40, 40};
        FillRect(dc, &all, black);
        DeleteObject(black);
        ReleaseDC(parent, dc);
        const headless::Picture shown = headless::Shown(parent);
        EXPECT_EQ(shown.At(8, 8), clip ? 0xC0C0C0u : 0x000000u);
        EXPECT_EQ(shown.At(20, 20), 0x000000u);
        DestroyWindow(parent);
    }
}

TEST_F(WindowSystemTest, AButtonSendsItsIdWhenClickedAndNothingWhenLetGoOutside)
{
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 100, 100, 60, 40);
    Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 10, 12, 12, parent, 42, "BUTTON");
    Pump();
    // The button covers 120 to 131 by 110 to 121 on the screen, so (125, 115) is on it.
    headless::Click(125, 115);
    Pump();
    // The button has a class of its own, so its mouse messages are not recorded. The parent gets
    // the one WM_COMMAND and nothing else.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_COMMAND);
    EXPECT_EQ(LOWORD(received[0].wParam), 42);
    EXPECT_EQ(HIWORD(received[0].wParam), BN_CLICKED);

    received.clear();
    headless::PressMouse(125, 115);
    // (150, 130) is off the button but still on the parent. The empty record thus also shows that
    // the release is not passed to the parent as a mouse message.
    headless::MoveMouse(150, 130);
    headless::ReleaseMouse(150, 130);
    Pump();
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowSystemTest, TheHitTestDecidesBetweenClientMessagesAndMovingTheWindow)
{
    HWND window = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 200, 100, 50, 50);
    Pump();
    headless::Click(210, 120);
    Pump();
    ASSERT_TRUE(Got(WM_LBUTTONDOWN));
    // 210 - 200 - 1 = 9 across and 120 - 100 - 1 = 19 down, the 1 being the border.
    EXPECT_EQ(GET_X_LPARAM(received[0].lParam), 9) << "client coordinates, inside the border";
    EXPECT_EQ(GET_Y_LPARAM(received[0].lParam), 19);

    received.clear();
    hitAnswer = HTCAPTION;
    headless::Click(210, 120, true);
    Pump();
    ASSERT_TRUE(Got(WM_NCRBUTTONDOWN));
    EXPECT_EQ(received[0].wParam, WPARAM(HTCAPTION));
    EXPECT_EQ(GET_X_LPARAM(received[0].lParam), 210) << "screen coordinates";

    // The pointer goes 100 left and 100 up, so the window goes from (200, 100) to (100, 0).
    headless::Drag(210, 120, 110, 20);
    Pump();
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 100);
    EXPECT_EQ(place.top, 0);
    EXPECT_FALSE(Got(WM_LBUTTONDOWN));
}

// A window manager may refuse the program's own moves (sway and weston do,
// through Xwayland) and may carry out a drag it is handed: a window is
// always where the display has it, and a click lands where it is.
TEST_F(WindowSystemTest, AWindowIsWhereTheDisplayHasItWhateverItsWindowManagerDoes)
{
    // The two points are the window's top left corner, first after the program asked for (300,
    // 150) and then after a drag by 100 each way. Where moves are refused but drags taken, it
    // stays at (200, 100) and then lands at (300, 200).
    struct Case {
        const char* name;
        headless::WindowManager manager;
        POINT afterMove;
        POINT afterDrag;
    };
    const Case cases[] = {
        {"no window manager", {}, {300, 150}, {400, 250}},
        {"refuses moves", {.refusesMoves = true}, {200, 100}, {200, 100}},
        {"refuses moves, takes drags", {.refusesMoves = true, .takesDrags = true}, {200, 100}, {300, 200}},
        {"takes drags", {.takesDrags = true}, {300, 150}, {400, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::UseWindowManager(c.manager);
        HWND window = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 200, 100, 50, 50);
        Pump();
        // The two flags make it a pure move: the zero size and the null window are ignored.
        SetWindowPos(window, nullptr, 300, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT place {};
        GetWindowRect(window, &place);
        EXPECT_EQ(place.left, c.afterMove.x);
        EXPECT_EQ(place.top, c.afterMove.y);

        received.clear();
        hitAnswer = HTCLIENT;
        // Aimed from where the window is expected to be, so the client position comes out as (9,
        // 19) in each case, as long as the click is matched to the real place.
        headless::Click(c.afterMove.x + 10, c.afterMove.y + 20);
        Pump();
        ASSERT_TRUE(Got(WM_LBUTTONDOWN));
        EXPECT_EQ(GET_X_LPARAM(received[0].lParam), 9);
        EXPECT_EQ(GET_Y_LPARAM(received[0].lParam), 19);

        received.clear();
        // Set back to HTCLIENT at the start of the click step in the next round.
        hitAnswer = HTCAPTION;
        headless::Drag(c.afterMove.x + 10, c.afterMove.y + 20, c.afterMove.x + 110, c.afterMove.y + 120);
        Pump();
        GetWindowRect(window, &place);
        EXPECT_EQ(place.left, c.afterDrag.x);
        EXPECT_EQ(place.top, c.afterDrag.y);
        EXPECT_FALSE(Got(WM_LBUTTONUP)) << "the release that ends a drag is no click";
        DestroyWindow(window);
    }
    // The setting outlives the test, so the default is put back for those that follow.
    headless::UseWindowManager({});
}

TEST_F(WindowSystemTest, AltF4ClosesTheActiveWindow)
{
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    Pump();
    headless::PressKey(VK_F4, true);
    Pump();
    // RecordingProc notes WM_CLOSE and passes it on, so both the message and its effect can be
    // checked.
    EXPECT_TRUE(Got(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window)) << "the default handling of WM_CLOSE destroys it";
}

// MessageBox does not return until the box is closed, so the test acts from the OnPresent hook,
// which runs when a window shows a picture. The hook gathers what it sees in a Seen, and the
// checks follow once the box is gone.
TEST_F(WindowSystemTest, AMessageBoxIsModalBreaksLinesAtCarriageReturnsAndClosesWithItsKeys)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    struct Seen {
        HWND box = nullptr;
        bool ownerEnabled = true;
        bool topmost = false;
        RECT place {};
        headless::Picture picture;
    };
    // Key 0 stands for no key: in that round the box is closed by a click on its button.
    for (unsigned key : {unsigned(VK_RETURN), unsigned(VK_ESCAPE), 0u}) {
        SCOPED_TRACE(key);
        Seen seen;
        headless::OnPresent([&](HWND window, const headless::Picture& picture) {
            // The owner's own pictures come through the same hook and are not wanted.
            if (window == owner)
                return;
            // Done at the box's first picture alone, so that the click on the owner and the key
            // are sent once.
            if (!seen.box) {
                seen.box = window;
                seen.ownerEnabled = IsWindowEnabled(owner) != FALSE;
                seen.topmost = headless::IsTopmost(window);
                // A click on the owner does nothing while the box is open.
                headless::Click(110, 110);
                if (key) {
                    headless::PressKey(key);
                }
            }
            // Taken anew at each picture, so the values left at the end are those of the last one.
            seen.picture = picture;
            GetWindowRect(window, &seen.place);
            if (!key && picture.height > 0) {
                // The OK button is centred at the bottom.
                headless::Click(seen.place.left + picture.width / 2, seen.place.bottom - 20);
                // Takes the hook away so that the button is clicked once. It comes last, after
                // everything that uses the captured variables.
                headless::OnPresent(nullptr);
            }
        });
        received.clear();
        // Escape gives IDOK as well, since OK is the one button there is.
        EXPECT_EQ(MessageBox(owner, "one\rtwo\r\rfour", "Caption", MB_OK), IDOK);
        // The hook refers to variables of this round, so it must be gone before they are.
        headless::OnPresent(nullptr);
        ASSERT_TRUE(seen.box);
        EXPECT_FALSE(seen.ownerEnabled);
        EXPECT_TRUE(seen.topmost) << "above a topmost owner";
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_FALSE(IsWindow(seen.box));
        EXPECT_FALSE(Got(WM_LBUTTONDOWN));
        // Centred over the owner.
        EXPECT_NEAR((seen.place.left + seen.place.right) / 2, 250, 1);
        EXPECT_NEAR((seen.place.top + seen.place.bottom) / 2, 200, 1);
    }
}

TEST_F(WindowSystemTest, AMessageBoxDrawsOneTextLineForEachLineOfItsText)
{
    headless::Picture last;
    HWND box = nullptr;
    headless::OnPresent([&](HWND window, const headless::Picture& picture) {
        if (!box) {
            box = window;
            headless::PressKey(VK_RETURN);
        }
        // Each picture replaces the one before, so the last one shown is examined below.
        last = picture;
    });
    MessageBox(nullptr, "one\rtwo\r\rfour", "Caption", MB_OK);
    headless::OnPresent(nullptr);
    ASSERT_GT(last.height, 0);
    // Rows of black ink below the caption bar and above the button, in bands.
    std::vector<int> inkRows;
    // The margins keep the caption bar, the button and the frame out of the search: 22 rows at the
    // top, 40 at the bottom and 4 columns at each side.
    for (int y = 22; y < last.height - 40; ++y) {
        for (int x = 4; x < last.width - 4; ++x) {
            if (last.At(x, y) == 0x000000u) {
                inkRows.push_back(y);
                // One black pixel is enough to count the row, and the break keeps each row from
                // being entered twice.
                break;
            }
        }
    }
    std::vector<std::pair<int, int>> bands;
    for (int y : inkRows) {
        // Rows that follow each other join one band, and a single blank row starts a new one: 30,
        // 31, 32, 45 give 30 to 32 and 45 to 45. A dotted letter such as "i" would split its line
        // in two, so the words in the text have none.
        if (bands.empty() || y > bands.back().second + 1)
            bands.push_back({y, y});
        else
            bands.back().second = y;
    }
    ASSERT_EQ(bands.size(), 3u) << "one, two and four; the empty line stays blank";
    // From "two" to "four" is two lines because of the empty one between, from "one" to "two" just
    // one. The 5 rows of slack cover letters of different height at the start of a band.
    EXPECT_GT(bands[2].first - bands[1].first, bands[1].first - bands[0].first + 5);
}

TEST_F(WindowSystemTest, AMessageBoxWrapsALineTooWideForTheScreen)
{
    RECT place {};
    headless::OnPresent([&](HWND window, const headless::Picture&) {
        GetWindowRect(window, &place);
        headless::PressKey(VK_RETURN);
    });
    // The folder names follow with no space between them, so wrapping at spaces alone could not
    // keep the box narrow enough.
    std::string text = "a path that goes on /";
    for (int i = 0; i < 60; ++i)
        text += "folder" + std::to_string(i) + "/";
    MessageBox(nullptr, text.c_str(), "Caption", MB_OK);
    headless::OnPresent(nullptr);
    // 800 * 5 / 8 is 500 for the text, and 40 more are allowed for what surrounds it, 540 in all.
    EXPECT_LE(place.right - place.left, 800 * 5 / 8 + 40);
    EXPECT_GT(place.bottom - place.top, 3 * 13 + 60) << "the text went on over several lines";
}

TEST_F(WindowSystemTest, DroppedFilesAreHandedOverWholeAndOnlyToAWindowThatAcceptsThem)
{
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    Pump();
    // The window has not yet said that it accepts files, so this drop must bring it no message.
    headless::DropFiles(window, {"/a/first.mid"});
    Pump();
    EXPECT_FALSE(Got(WM_DROPFILES));

    DragAcceptFiles(window, TRUE);
    headless::DropFiles(window, {"/a/first.mid", "/b/second file.MID"});
    Pump();
    ASSERT_TRUE(Got(WM_DROPFILES));
    HDROP drop = nullptr;
    // Other messages may have been recorded around the drop, so the handle is looked for by
    // message and not taken from received[0].
    for (const Received& r : received)
        if (r.message == WM_DROPFILES)
            drop = reinterpret_cast<HDROP>(r.wParam);
    // Both the 16-bit and the 32-bit form of "all bits set" ask for the number of files.
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // Without a buffer the answer is the length of the name, with no room counted for the
    // terminating zero.
    EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), 18u);
    char buffer[300];
    EXPECT_EQ(DragQueryFile(drop, 1, buffer, sizeof buffer), 18u);
    EXPECT_STREQ(buffer, "/b/second file.MID");
    // A buffer of 5 takes 4 characters and the terminating zero; the result counts the characters
    // copied, not the full length.
    EXPECT_EQ(DragQueryFile(drop, 0, buffer, 5), 4u);
    EXPECT_STREQ(buffer, "/a/f");
    // Two files have the indexes 0 and 1, so 2 is past the end and gives 0.
    EXPECT_EQ(DragQueryFile(drop, 2, buffer, sizeof buffer), 0u);
    // Ends the life of the handle; asked for the count afterwards, it gives 0.
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);
}

} // namespace
