// A straight line from (x1, y1) to (x2, y2).
#pragma once
#include "appframe/PrintObject.h"

class Line : public PrintObject {
    CALDX_DECLARE_DYNAMIC(Line)
public:
    Line(int x1, int y1, int x2, int y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}
    void Render(CDC* pDC) const override;

private:
    int m_x1, m_y1, m_x2, m_y2;
};
