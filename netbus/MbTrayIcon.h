// One icon with a tool tip in the desktop's notification area, whose clicks
// reach an owner window as its callback message and whose pop-up menu sends
// commands to that window.
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QIcon;
class QSystemTrayIcon;

constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONUP = 0x0205;

class MbTrayIcon {
public:
    // One pop-up menu item: command id and text (an id of 0 is a separator).
    using MenuItem = std::pair<UINT, std::string>;

    // The tip text is the string with this id from the resource chain.
    explicit MbTrayIcon(UINT id);
    virtual ~MbTrayIcon();
    MbTrayIcon(const MbTrayIcon&) = delete;
    MbTrayIcon& operator=(const MbTrayIcon&) = delete;

    void SetNotificationWnd(HWND owner, UINT callbackMessage);
    // A null icon removes the icon; a null tip keeps the tip text.
    BOOL SetIcon(const QIcon& icon, const char* tip);
    // An icon file or Qt resource by name; no name removes the icon.
    BOOL SetIcon(const char* iconName, const char* tip);
    // "IDI_APPLICATION", "IDI_INFORMATION", "IDI_WARNING", "IDI_ERROR",
    // "IDI_QUESTION" (or "IDI_HAND", "IDI_EXCLAMATION", "IDI_ASTERISK").
    BOOL SetStandardIcon(const char* name, const char* tip);
    // 0 removes the icon; otherwise the tip becomes the string with that id
    // and the icon the application's icon.
    BOOL SetIcon(UINT id);
    // The pop-up menu shown for the icon (in place of a menu resource with
    // the icon's id); its first item is the default command.
    void SetMenu(std::vector<MenuItem> items) { m_menu = std::move(items); }
    // Called by the owner from its handler of the callback message.
    virtual LRESULT OnTrayNotification(WPARAM id, LPARAM mouseMessage);

    bool IsShown() const { return m_shown; }
    const std::string& TipText() const { return m_tip; }
    UINT Id() const { return m_id; }
    // Whether the desktop offers a notification area at all.
    static bool IsAvailable();

private:
    UINT m_id;
    HWND m_owner = nullptr;
    UINT m_callback = 0;
    std::string m_tip;
    bool m_shown = false;
    std::vector<MenuItem> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};
