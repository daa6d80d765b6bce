/*
 * Draws a string word-wrapped in a rectangle, with a font built for the call when the object has
 * its own.
 */
#include "appframe/TextBox.h"

CALDX_IMPLEMENT_DYNAMIC(TextBox, PrintObject)

TextBox::TextBox(const char* text, int x1, int y1, int x2, int y2, const LOGFONT* font)
    : m_font(font ? std::make_unique<LOGFONT>(*font) : nullptr), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2),
      m_text(text ? text : "") {}

void TextBox::Render(CDC* pDC) const {
    CFont created;
    CFont* previous = nullptr;
    if (m_font && created.CreateFontIndirect(m_font.get())) previous = pDC->SelectObject(&created);
    RECT r;
    r.left = m_x1;
    // Both y values change sign: y1 = 10 and y2 = 50 give -10 and -50.
    r.top = -m_y1;
    r.right = m_x2;
    r.bottom = -m_y2;
    pDC->DrawText(m_text, r, DT_WORDBREAK);
    if (m_font) pDC->SelectObject(previous);
}
