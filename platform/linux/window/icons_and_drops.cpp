// Icons from the program's resources, and batches of dropped files.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/api/win_api.h"
#include "platform/linux/window/window_objects.h"
#include "resources/app_icon.h"

namespace platform {
namespace {

// Makes the program's icon and keeps icons and batches of dropped files alive behind their
// handles. A handle is the address of an object owned by a map; calls look it up there first, so
// an unknown one is refused or ignored. Each icon holds two forms: pixels with an opacity mask,
// which DrawIcon paints into a frame, and pictures in several sizes for the desktop. Drops stay
// readable from RegisterDrop until DragFinish.
constexpr WORD kAppIconResource = 1;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND_CODE = 1814;

std::map<HICON, std::unique_ptr<HICON__>>& Icons()
{
    static std::map<HICON, std::unique_ptr<HICON__>> icons;
    return icons;
}

std::map<HDROP, std::unique_ptr<HDROP__>>& Drops()
{
    static std::map<HDROP, std::unique_ptr<HDROP__>> drops;
    return drops;
}

// The sizes of the program's icon the desktop gets (_NET_WM_ICON).
constexpr int kDesktopIconSizes[] = {16, 32, 48};

std::unique_ptr<HICON__> AppIcon()
{
    auto icon = std::make_unique<HICON__>();
    icon->width = resources::kAppIconSize;
    icon->height = resources::kAppIconSize;
    const std::size_t count = std::size_t(icon->width) * std::size_t(icon->height);
    icon->pixels.assign(count, 0);
    icon->opaque.assign(count, false);
    for (int y = 0; y < icon->height; ++y) {
        for (int x = 0; x < icon->width; ++x) {
            const resources::IconColor pixel = resources::AppIconPixel(x, y, resources::kAppIconSize);
            const std::size_t at = std::size_t(y) * std::size_t(icon->width) + std::size_t(x);
            icon->opaque[at] = !pixel.transparent;
            icon->pixels[at] = pixel.color;
        }
    }
    // Each size is asked of AppIconPixel directly, not scaled from the picture above.
    for (int size : kDesktopIconSizes) {
        IconPicture picture;
        picture.size = size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const resources::IconColor pixel = resources::AppIconPixel(x, y, size);
                // These pictures carry alpha in the top byte: an opaque 0x00C0C0C0 becomes
                // 0xFFC0C0C0, and a transparent pixel is 0 throughout.
                picture.pixels.push_back(pixel.transparent ? 0 : 0xFF000000u | pixel.color);
            }
        icon->sizes.push_back(std::move(picture));
    }
    return icon;
}

} // namespace

std::vector<IconPicture> IconPictures(HICON icon)
{
    auto found = Icons().find(icon);
    if (found == Icons().end())
        return {};
    return found->second->sizes;
}

// Tells the display whether to take drops, which a disabled window refuses. It has to run again
// whenever acceptFiles or enabled changes; child windows and windows without a surface are passed
// over.
void UpdateDropTarget(HWND topLevel)
{
    const DisplayBackend* display = Display();
    if (display && !topLevel->child && topLevel->surface)
        display->SetDropTarget(topLevel->surface, topLevel->acceptFiles && topLevel->enabled);
}

HDROP RegisterDrop(std::unique_ptr<HDROP__> drop)
{
    HDROP handle = drop.get();
    Drops()[handle] = std::move(drop);
    return handle;
}

} // namespace platform

// The name is a resource number in a pointer's place and is never read as text. Every successful
// call builds a new icon, which lives until DestroyIcon.
HICON LoadIcon(HINSTANCE, LPCSTR lpIconName)
{
    if (reinterpret_cast<std::uintptr_t>(lpIconName) != platform::kAppIconResource) {
        SetLastError(platform::ERROR_RESOURCE_NAME_NOT_FOUND_CODE);
        return nullptr;
    }
    auto icon = platform::AppIcon();
    HICON handle = icon.get();
    platform::Icons()[handle] = std::move(icon);
    return handle;
}

// Draws at the icon's own size; transparent pixels leave what is beneath.
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    HDC__* dc = platform::LookUpDC(hDC);
    auto found = platform::Icons().find(hIcon);
    if (!dc || found == platform::Icons().end())
        return FALSE;
    const HICON__& icon = *found->second;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(icon.width) + std::size_t(x);
            if (icon.opaque[at])
                dc->target.Plot(dc->originX + X + x, dc->originY + Y + y, icon.pixels[at]);
        }
    }
    return TRUE;
}

BOOL DestroyIcon(HICON hIcon)
{
    return platform::Icons().erase(hIcon) ? TRUE : FALSE;
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    if (!platform::IsLiveWindow(hWnd))
        return;
    hWnd->acceptFiles = fAccept != FALSE;
    platform::UpdateDropTarget(hWnd);
}

// A null buffer asks for the length without the terminator. For "/tmp/a.txt" that is 10, so the
// buffer needs 11 bytes; with cch 5 the caller gets "/tmp" and 4.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    auto found = platform::Drops().find(hDrop);
    if (found == platform::Drops().end())
        return 0;
    const std::vector<std::string>& files = found->second->files;
    // 0xFFFF asks for the count, as the 16-bit call does; 0xFFFFFFFF as the 32-bit one.
    if (iFile == 0xFFFFFFFF || (iFile == 0xFFFF && files.size() <= 0xFFFF))
        return static_cast<UINT>(files.size());
    if (iFile >= files.size())
        return 0;
    const std::string& name = files[iFile];
    if (!lpszFile)
        return static_cast<UINT>(name.size());
    if (cch == 0)
        return 0;
    // The return for a cch of 0 above keeps this unsigned subtraction from wrapping round.
    const std::size_t length = std::min<std::size_t>(name.size(), cch - 1);
    std::memcpy(lpszFile, name.data(), length);
    lpszFile[length] = '\0';
    return static_cast<UINT>(length);
}

void DragFinish(HDROP hDrop)
{
    platform::Drops().erase(hDrop);
}
