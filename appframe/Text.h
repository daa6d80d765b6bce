// A line of text with its top-left corner at (x, y), in its own font or the
// context's.
#pragma once
#include "appframe/PrintObject.h"
#include "platform/gui/CDC.h"

#include <memory>
#include <string>

class Text : public PrintObject {
    CALDX_DECLARE_DYNAMIC(Text)
public:
    Text(const char* text, int x, int y, const LOGFONT* font);  // copies text and font
    void Render(CDC* pDC) const override;
    const std::string& GetText() const { return m_text; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    const LOGFONT* GetFont() const { return m_font.get(); }

private:
    std::unique_ptr<LOGFONT> m_font;
    int m_x;
    int m_y;
    std::string m_text;
};
