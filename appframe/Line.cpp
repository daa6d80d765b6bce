/*
 * Draws one straight line, negating y: 100 is drawn at -100.
 */
#include "appframe/Line.h"

#include "platform/gui/CDC.h"

CALDX_IMPLEMENT_DYNAMIC(Line, PrintObject)

void Line::Render(CDC* pDC) const {
    pDC->MoveTo(m_x1, -m_y1);
    pDC->LineTo(m_x2, -m_y2);
}
