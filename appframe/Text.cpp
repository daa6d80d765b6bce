/*
 * Draws one string at its stored x and negated y, building the object's own font, when it has one,
 * afresh on each call.
 */
#include "appframe/Text.h"

CALDX_IMPLEMENT_DYNAMIC(Text, PrintObject)

Text::Text(const char* text, int x, int y, const LOGFONT* font)
    : m_font(font ? std::make_unique<LOGFONT>(*font) : nullptr), m_x(x), m_y(y), m_text(text ? text : "") {}

void Text::Render(CDC* pDC) const {
    CFont created;
    CFont* previous = nullptr;
    if (m_font && created.CreateFontIndirect(m_font.get())) previous = pDC->SelectObject(&created);
    pDC->TextOut(m_x, -m_y, m_text);
    if (m_font) pDC->SelectObject(previous);
}
