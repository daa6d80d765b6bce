/*
 * Translates logical coordinates and LOGFONT fonts into Qt drawing calls. Positions and sizes pass
 * through Scale, which depends on the map mode and the device's resolution, and measured sizes are
 * divided by it again on the way back. The font is rebuilt from the selected CFont at each use, so
 * a changed map mode takes effect at the next call.
 */
#include "platform/gui/CDC.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <cstring>

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return FALSE;
    m_lf = *lf;
    m_created = TRUE;
    return TRUE;
}

CDC::CDC(QPainter* painter, QPaintDevice* device) : m_painter(painter), m_device(device) {}

int CDC::SetMapMode(int mode) {
    const int old = m_mapMode;
    m_mapMode = mode;
    return old;
}

int CDC::GetDeviceCaps(int index) const {
    if (!m_device) return 0;
    switch (index) {
    case HORZRES: return m_device->width();
    case VERTRES: return m_device->height();
    case LOGPIXELSX: return m_device->logicalDpiX();
    case LOGPIXELSY: return m_device->logicalDpiY();
    default: return 0;
    }
}

UINT CDC::SetTextAlign(UINT align) {
    const UINT old = m_align;
    m_align = align;
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* old = m_font;
    m_font = font;
    return old;
}

// At 96 dpi a low-English unit is 0.96 pixel, so 100 units make 96 pixels. Other modes, or no
// device, map one to one.
double CDC::Scale(bool vertical) const {
    if (m_mapMode != MM_LOENGLISH || !m_device) return 1.0;
    return (vertical ? m_device->logicalDpiY() : m_device->logicalDpiX()) / 100.0;
}

double CDC::ToDeviceX(int x) const { return x * Scale(false); }
// Low-English y grows upward from the top edge: on the page it is -y.
double CDC::ToDeviceY(int y) const { return m_mapMode == MM_LOENGLISH ? -y * Scale(true) : y; }

QFont CDC::CurrentQFont() const {
    QFont f(QStringLiteral("Arial"));
    if (m_font && m_font->IsCreated()) {
        const LOGFONT& lf = m_font->GetLogFont();
        // The length is bounded because a name filling the 32 bytes has no terminator.
        if (lf.lfFaceName[0]) f.setFamily(QString::fromLatin1(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, 32))));
        // The sign of the height is ignored: -14 in low-English at 96 dpi is 13.44, rounded to 13
        // pixels. At least 1, since Qt refuses a pixel size of zero.
        if (lf.lfHeight != 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::abs(lf.lfHeight) * Scale(true)))));
        if (lf.lfWeight >= 600) f.setBold(true);
        f.setItalic(lf.lfItalic != 0);
        f.setUnderline(lf.lfUnderline != 0);
    } else {
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(14 * Scale(true)))));
    }
    return f;
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
    if (!m_painter) return FALSE;
    m_painter->setFont(CurrentQFont());
    const QFontMetricsF fm(m_painter->font(), m_device);
    // Qt places text by its baseline; adding the ascent makes y the top of the text.
    m_painter->drawText(QPointF(ToDeviceX(x), ToDeviceY(y) + fm.ascent()), QString::fromLatin1(text.c_str()));
    return TRUE;
}

int CDC::DrawText(const std::string& text, const RECT& rect, UINT format) {
    if (!m_painter) return 0;
    m_painter->setFont(CurrentQFont());
    const QRectF r(QPointF(ToDeviceX(rect.left), ToDeviceY(rect.top)), QPointF(ToDeviceX(rect.right), ToDeviceY(rect.bottom)));
    const int flags = Qt::AlignLeft | Qt::AlignTop | ((format & DT_WORDBREAK) ? Qt::TextWordWrap : 0);
    QRectF used;
    // normalized() swaps edges given in reverse order, which would otherwise make a rectangle of
    // negative size.
    m_painter->drawText(r.normalized(), flags, QString::fromLatin1(text.c_str()), &used);
    // The height actually used, back in logical units with the fraction dropped.
    return static_cast<int>(used.height() / Scale(true));
}

void CDC::MoveTo(int x, int y) {
    m_curX = x;
    m_curY = y;
}

void CDC::LineTo(int x, int y) {
    if (m_painter) m_painter->drawLine(QPointF(ToDeviceX(m_curX), ToDeviceY(m_curY)), QPointF(ToDeviceX(x), ToDeviceY(y)));
    // The current position moves even without a painter, so the next line starts from the right
    // point.
    m_curX = x;
    m_curY = y;
}

CSize CDC::GetTextExtent(const std::string& text) const {
    const QFontMetricsF fm(CurrentQFont(), m_device);
    CSize s;
    s.cx = static_cast<int>(std::lround(fm.horizontalAdvance(QString::fromLatin1(text.c_str())) / Scale(false)));
    s.cy = static_cast<int>(std::lround(fm.height() / Scale(true)));
    return s;
}
