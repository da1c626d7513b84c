/*
 * Runs the program with its window from start to exit. RunWindowMode first creates a
 * WindowInstance and stops there if the work was handed over; otherwise start-up, the message loop
 * and shutdown follow in that order. All of them work on one AppState, which holds the window,
 * menu, brush and icon handles as well as the flag that ends the loop. ReleaseResources serves
 * both a failed start and a normal shutdown, so it has to cope with a state that is only partly
 * built.
 */
#include "app/window_mode.h"

#include <ostream>
#include <string>

#include "app/batch_pump.h"
#include "app/drop_batch.h"
#include "app/main_window.h"
#include "app/outcome_text.h"
#include "app/popup_menu.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/web_site.h"
#include "app/window_place.h"
#include "platform/api/error_text.h"
#include "platform/api/win_api.h"
#include "records/window_mode_constants.h"
#include "ui/help_window.h"
#include "ui/language.h"
#include "ui/main_face.h"
#include "ui/text_table.h"

namespace {

constexpr WORD kAppIconResource = 1;

// Handles are tested before release and set to null after it, so a half-finished start can be
// cleaned up too. The windows go before their classes, since Windows refuses to unregister a class
// while a window of it exists.
void ReleaseResources(AppState& state)
{
    if (state.backgroundBrush) {
        DeleteObject(state.backgroundBrush);
        state.backgroundBrush = nullptr;
    }
    if (state.helpWindowOpen)
        CloseHelpWindow(state);
    if (state.mainWindow) {
        DestroyWindow(state.mainWindow);
        state.mainWindow = nullptr;
    }
    // The language menu goes with the menu that holds it.
    if (state.popupMenu) {
        DestroyMenu(state.popupMenu);
        state.popupMenu = nullptr;
        state.languageMenu = nullptr;
    }
    // The run ends on exitRequested, before the loop takes the WM_QUIT that
    // the close posted; left in the thread's queue it would end the next
    // window-mode run in this thread at once.
    MSG quit {};
    while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    UnregisterHelpClass();
    UnregisterMainClass();
    if (state.appIcon) {
        DestroyIcon(state.appIcon);
        state.appIcon = nullptr;
    }
}

} // namespace

bool StartWindowMode(AppState& state)
{
    // The settings come first because the language and the window's place are read from the state
    // further down.
    LoadSettings(state);
    state.appIcon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(kAppIconResource));
    state.interactive = kFlagOn;
    state.showProgress = ShowFileStarting;
    state.keepAlive = KeepWindowAlive;
    state.keepWaiting = KeepWindowWaiting;
    FindBrowserCommand(state);
    BuildPopupMenu(state);
    BuildTextTable(state);
    SetLanguage(state, state.language);
    // A place that a profile gives, or that was taken on another set of
    // monitors, may be out of reach on this one.
    const POINT place = ReachablePlace(state.windowX, state.windowY, state.windowWidth, state.windowHeight);
    state.windowX = Coordinate16(place.x);
    state.windowY = Coordinate16(place.y);
    if (!CreateMainWindow(state)) {
        // The cleanup makes system calls that may overwrite the last error, so it is saved and put
        // back for RunWindowMode, which chooses its message by it.
        const DWORD error = GetLastError();
        ReleaseResources(state);
        SetLastError(error);
        return false;
    }
    return true;
}

// Messages come before batch work, and the thread sleeps in WaitMessage only when it finds
// neither. The claim is tried again on each pass, so a sleeping loop tries it next after a message
// wakes it.
void RunMessageLoop(AppState& state, WindowInstance* instance)
{
    MSG message {};
    while (!state.exitRequested) {
        if (instance)
            instance->Claim();
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                break;
            TranslateMessage(&message);
            DispatchMessage(&message);
        } else if (BatchWorkWaiting(state)) {
            RunPendingBatches(state);
        } else {
            WaitMessage();
        }
    }
}

void ShutDown(AppState& state)
{
    // Saving comes first, while the main window still exists.
    SaveSettingsWithPlace(state);
    ReleaseResources(state);
}

int RunWindowMode(AppState& state, Report& report)
{
    WindowInstance instance(state);
    if (instance.HandedOver())
        return 0;
    if (!StartWindowMode(state)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NO_DISPLAY)
            report << "odelix: the window needs an X display (Xwayland on Wayland desktops); none could be opened\n"
                   << "odelix: " << SystemErrorText(error) << "\n";
        else
            report << "odelix: cannot open the window: "
                   << (error == ERROR_SUCCESS ? std::string("the system gave no reason") : SystemErrorText(error))
                   << "\n";
        report << "To convert files without a window, name them: odelix FILE.mid...\n";
        return kNoWindowExitStatus;
    }
    if (!state.windowFiles.empty()) {
        // Paints the window at once, before the batch is queued and the loop starts to work on it.
        UpdateWindow(state.mainWindow);
        QueueNamedBatch(state, state.windowFiles);
    }
    RunMessageLoop(state, &instance);
    ShutDown(state);
    return 0;
}
