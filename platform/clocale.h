// Numbers that go into files and texts of the system always use the C
// conventions ("." as the decimal point), whatever locale the GUI toolkit
// set for the process from the user's environment. Hold a CNumericScope
// while formatting or parsing such numbers; it affects the calling thread only.
#pragma once
#include <clocale>
#include <locale.h>

namespace plat {

class CNumericScope {
public:
    CNumericScope() : m_old(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~CNumericScope() {
        if (m_old) uselocale(m_old);
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    static locale_t CLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }
    locale_t m_old;
};

}  // namespace plat
