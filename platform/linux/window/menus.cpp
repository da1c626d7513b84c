// Menus: their items, marks and states.  TrackPopupMenu is in popup_menu.cpp.
#include <cstring>
#include <map>
#include <memory>

#include "platform/api/win_api.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// SetItem stores these bits besides MF_SEPARATOR and MF_POPUP. ModifyMenu passes one word for
// lookup and new state, so MF_BYPOSITION must be masked off here.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED;
// Equals -1 as a UINT, which SetMenuDefaultItem also accepts as a request for no default item.
constexpr UINT kNotFound = 0xFFFFFFFF;

// Owns every menu. A handle is the address of its object and also its key, so a handle is checked
// by comparing keys, without dereferencing it.
std::map<HMENU, std::unique_ptr<HMENU__>>& Menus()
{
    static std::map<HMENU, std::unique_ptr<HMENU__>> menus;
    return menus;
}

HMENU Make(bool popup)
{
    auto menu = std::make_unique<HMENU__>();
    menu->popup = popup;
    // Taken before the move, which leaves `menu` empty.
    HMENU handle = menu.get();
    Menus()[handle] = std::move(menu);
    return handle;
}

// The item an id or position names: by command the menu and its submenus
// are searched, depth first, as Windows searches them.
MenuItem* FindItem(HMENU menu, UINT which, UINT flags)
{
    HMENU__* object = LookUpMenu(menu);
    if (!object)
        return nullptr;
    // A position counts in this menu alone; submenus are not entered.
    if (flags & MF_BYPOSITION)
        return which < object->items.size() ? &object->items[which] : nullptr;
    for (MenuItem& item : object->items) {
        // An item that opens a submenu never matches by command, only the items below it do. It
        // can be reached by position.
        if (item.flags & MF_POPUP) {
            if (MenuItem* found = FindItem(item.submenu, which, flags))
                return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == which) {
            return &item;
        }
    }
    return nullptr;
}

// For MF_POPUP, `id` carries the submenu's handle. A handle that names no menu fails before
// anything is written, so ModifyMenu then leaves the item as it was.
bool SetItem(MenuItem& item, UINT flags, UINT_PTR id, LPCSTR text)
{
    if ((flags & MF_POPUP) && !LookUpMenu(reinterpret_cast<HMENU>(id)))
        return false;
    // The default mark belongs to SetMenuDefaultItem: it survives a change of the item, and a
    // caller's MF_DEFAULT is ignored.
    const UINT kept = item.flags & MF_DEFAULT;
    item.flags = (flags & (MF_SEPARATOR | MF_POPUP | kStateFlags)) | kept;
    item.submenu = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(id) : nullptr;
    item.id = (flags & MF_POPUP) ? 0 : id;
    item.text = (flags & MF_SEPARATOR) || !text ? "" : text;
    return true;
}

void Destroy(HMENU menu)
{
    auto found = Menus().find(menu);
    if (found == Menus().end())
        return;
    // The object leaves the map before its submenus are visited. It stays alive for the loop, and
    // a submenu that leads back here finds no entry, which ends the recursion.
    const std::unique_ptr<HMENU__> object = std::move(found->second);
    Menus().erase(found);
    for (const MenuItem& item : object->items)
        if (item.flags & MF_POPUP)
            Destroy(item.submenu);
}

} // namespace

HMENU__* LookUpMenu(HMENU menu)
{
    auto found = Menus().find(menu);
    return found == Menus().end() ? nullptr : found->second.get();
}

} // namespace platform

using platform::FindItem;
using platform::LookUpMenu;

HMENU CreateMenu()
{
    return platform::Make(false);
}

HMENU CreatePopupMenu()
{
    return platform::Make(true);
}

BOOL DestroyMenu(HMENU hMenu)
{
    if (!LookUpMenu(hMenu))
        return FALSE;
    platform::Destroy(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu)
{
    return LookUpMenu(hMenu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    HMENU__* menu = LookUpMenu(hMenu);
    if (!menu)
        return FALSE;
    MenuItem item;
    if (!platform::SetItem(item, uFlags, uIDNewItem, lpNewItem))
        return FALSE;
    menu->items.push_back(std::move(item));
    return TRUE;
}

// `uFlags` both finds the item and gives its whole new state: changing a checked item without
// MF_CHECKED unchecks it.
BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    MenuItem* item = FindItem(hMnu, uPosition, uFlags);
    return item && platform::SetItem(*item, uFlags, uIDNewItem, lpNewItem) ? TRUE : FALSE;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    MenuItem* item = FindItem(hMenu, uIDCheckItem, uCheck);
    if (!item)
        return platform::kNotFound;
    // The result is MF_CHECKED or 0 as it stood before the change, so it must be read first.
    const DWORD previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    MenuItem* item = FindItem(hMenu, uIDEnableItem, uEnable);
    if (!item)
        return -1;
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so passing neither enables the item.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos)
{
    HMENU__* menu = LookUpMenu(hMenu);
    if (!menu)
        return FALSE;
    // One default item a menu; an id or position that names none (such as
    // -1) leaves the menu without one.
    MenuItem* chosen = nullptr;
    if (fByPos) {
        if (uItem < menu->items.size())
            chosen = &menu->items[uItem];
    } else {
        // Unlike FindItem, this stays out of submenus. With duplicate ids the last one wins, as
        // the loop does not stop at a match.
        for (MenuItem& item : menu->items)
            if (!(item.flags & (MF_POPUP | MF_SEPARATOR)) && item.id == uItem)
                chosen = &item;
    }
    // Fails before any mark is cleared, so an unknown id keeps the present default. Only -1 goes
    // on to clear it.
    if (!chosen && uItem != platform::kNotFound)
        return FALSE;
    for (MenuItem& item : menu->items)
        item.flags &= ~MF_DEFAULT;
    if (chosen)
        chosen->flags |= MF_DEFAULT;
    return TRUE;
}

// By id, a default item that opens a submenu gives 0, since SetItem stores no id for it.
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT)
{
    const HMENU__* menu = LookUpMenu(hMenu);
    if (!menu)
        return platform::kNotFound;
    for (std::size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].flags & MF_DEFAULT)
            return fByPos ? static_cast<UINT>(i) : static_cast<UINT>(menu->items[i].id);
    return platform::kNotFound;
}

// An empty menu gives 0, an unknown handle -1.
int GetMenuItemCount(HMENU hMenu)
{
    const HMENU__* menu = LookUpMenu(hMenu);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    const MenuItem* item = FindItem(hMenu, uId, uFlags);
    if (!item)
        return platform::kNotFound;
    // For a submenu only the low byte of the flags is kept, to make room for the count: MF_POPUP
    // (0x10) with three items gives 0x310.
    UINT state = item->flags;
    // A submenu's item count stands in the high byte.
    if (item->flags & MF_POPUP)
        state = (state & 0xFF) | (static_cast<UINT>(GetMenuItemCount(item->submenu)) << 8);
    return state;
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
    const MenuItem* item = FindItem(hMenu, uIDItem, flags);
    if (!item)
        return 0;
    // Without a buffer the full length is returned, not counting the terminator. This also keeps
    // `cchMax - 1` below from going negative and becoming a huge size.
    if (!lpString || cchMax <= 0)
        return static_cast<int>(item->text.size());
    // One place is kept for the terminator: "Options" with a `cchMax` of 5 copies "Opti" and
    // returns 4.
    const std::size_t length = std::min(item->text.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(lpString, item->text.data(), length);
    lpString[length] = '\0';
    return static_cast<int>(length);
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    const HMENU__* menu = LookUpMenu(hMenu);
    if (!menu || nPos < 0 || static_cast<std::size_t>(nPos) >= menu->items.size())
        return nullptr;
    const MenuItem& item = menu->items[std::size_t(nPos)];
    return (item.flags & MF_POPUP) ? item.submenu : nullptr;
}
