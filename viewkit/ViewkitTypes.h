// Window geometry, colour and key types that the soft controls' interfaces
// carry, and the message numbers they post.
#pragma once
#include "platform/rect.h"
#include "platform/resmodule.h"
#include "platform/winmsg.h"
#include "platform/wintypes.h"

// A resource module handed to views and controls; not owned.
using HINSTANCE = const plat::ResModule*;

// RECT is the platform's own (platform/rect.h), one type for every library.
struct SIZE {
    LONG cx = 0, cy = 0;
};
struct POINT {
    LONG x = 0, y = 0;
};

using COLORREF = DWORD;  // 0x00BBGGRR
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;

// Posted by an edit control to its page after Return stored a value (wParam control id).
constexpr UINT WM_SVC_EDIT_STORED = WM_USER + 101;
// Posted by the validating edit box to its page for Tab, Return and the arrows (wParam key, lParam shift).
constexpr UINT WM_SVC_EDIT_KEY = WM_USER + 102;
