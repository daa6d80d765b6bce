// A drawing surface in the platform's terms: fonts given as LOGFONT, the
// text and low-English mapping modes, device capabilities, text, word-wrapped
// text boxes and lines. It draws through a QPainter on any paint device (a
// printer, a PDF writer, an image); without a painter it only measures.
#pragma once
#include "platform/rect.h"
#include "platform/wintypes.h"

#include <QFont>
#include <memory>
#include <string>

class QPainter;
class QPaintDevice;

struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};


constexpr int MM_TEXT = 1;
constexpr int MM_LOENGLISH = 4;  // hundredths of an inch, y growing upward
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_LEFT = 0;

// A font made from a LOGFONT; its height is in the logical units of the
// context it is selected into.
class CFont {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL IsCreated() const { return m_created; }
    const LOGFONT& GetLogFont() const { return m_lf; }

private:
    LOGFONT m_lf;
    BOOL m_created = FALSE;
};

class CDC {
public:
    // painter may be null (measuring only); device gives the capabilities.
    CDC(QPainter* painter, QPaintDevice* device);

    int SetMapMode(int mode);  // returns the previous mode
    int GetMapMode() const { return m_mapMode; }
    int GetDeviceCaps(int index) const;
    UINT SetTextAlign(UINT align);
    // Selects a font (null: the context's default); returns the previous one.
    CFont* SelectObject(CFont* font);
    CFont* GetCurrentFont() const { return m_font; }

    BOOL TextOut(int x, int y, const std::string& text);
    // Word-wrapped text in the rectangle (logical coordinates).
    int DrawText(const std::string& text, const RECT& rect, UINT format);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Width and height of the text in logical units, with the current font.
    CSize GetTextExtent(const std::string& text) const;

    QPainter* Painter() const { return m_painter; }

private:
    double Scale(bool vertical) const;  // device pixels per logical unit
    double ToDeviceX(int x) const;
    double ToDeviceY(int y) const;
    QFont CurrentQFont() const;

    QPainter* m_painter;
    QPaintDevice* m_device;
    int m_mapMode = MM_TEXT;
    UINT m_align = 0;
    CFont* m_font = nullptr;
    int m_curX = 0;
    int m_curY = 0;
};
