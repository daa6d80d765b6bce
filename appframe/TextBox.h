// Text word-wrapped inside the rectangle (x1, y1)-(x2, y2).
#pragma once
#include "appframe/PrintObject.h"
#include "platform/gui/CDC.h"

#include <memory>
#include <string>

class TextBox : public PrintObject {
    CALDX_DECLARE_DYNAMIC(TextBox)
public:
    TextBox(const char* text, int x1, int y1, int x2, int y2, const LOGFONT* font);  // copies text and font
    void Render(CDC* pDC) const override;
    const std::string& GetText() const { return m_text; }
    int GetX() const { return m_x1; }
    int GetY() const { return m_y1; }

private:
    std::unique_ptr<LOGFONT> m_font;
    int m_x1, m_y1, m_x2, m_y2;
    std::string m_text;
};
