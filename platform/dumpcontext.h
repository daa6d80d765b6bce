// The diagnostic dump sink: objects write their text into it, indented by
// the depth the caller sets.
#pragma once
#include <string>

class CDumpContext {
public:
    int GetDepth() const { return m_depth; }
    void SetDepth(int depth) { m_depth = depth; }
    CDumpContext& operator<<(const std::string& text) {
        m_text += text;
        return *this;
    }
    CDumpContext& operator<<(const char* text) {
        if (text) m_text += text;
        return *this;
    }
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    int m_depth = 0;
    std::string m_text;
};
