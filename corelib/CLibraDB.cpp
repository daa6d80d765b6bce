/*
 * Serves read-only menu tables through row numbers. Each data include is read twice under opposite
 * macro definitions, once for the parameter rows and once for the menu-0 shortcuts. An object
 * holds only pointers and counts, so copies share the tables. GetHandle turns a menu and parameter
 * into a row for the other getters; a row number holds only until SetToServoDB switches tables.
 */
#include "corelib/CLibraDB.h"

namespace {

// Positional initialiser: four values from the data, then zero or null for the other seventeen
// fields, so a change to the field order of RkMenuItemStruct must be matched here.
#define MENU_ROW(m, p, n, b) {m, p, n, b, 0, nullptr, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
#define ZERO_ROW(z, m, p)

const RkMenuItemStruct kServoRows[] = {
#include "corelib/data/LibraServo.inc"
};
const RkMenuItemStruct kVectorRows[] = {
#include "corelib/data/LibraVector.inc"
};

#undef MENU_ROW
#undef ZERO_ROW
#define MENU_ROW(m, p, n, b)
#define ZERO_ROW(z, m, p) {z, m, p},

const RkZeroMenuItem kServoZero[] = {
#include "corelib/data/LibraServo.inc"
};
const RkZeroMenuItem kVectorZero[] = {
#include "corelib/data/LibraVector.inc"
};

#undef MENU_ROW
#undef ZERO_ROW

template <typename T, unsigned N>
constexpr unsigned CountOf(const T (&)[N]) {
    return N;
}

}  // namespace

CLibraDB::CLibraDB() { SetToServoDB(TRUE); }

CLibraDB::CLibraDB(BOOL servo) { SetToServoDB(servo); }

// A null table gets count 0, so the bounds checks below never let it be read.
CLibraDB::CLibraDB(const RkMenuItemStruct* rows, unsigned rowCount, const RkZeroMenuItem* zeroRows,
                   unsigned zeroCount, BOOL servo)
    : m_nCount(rows ? rowCount : 0), m_pRows(rows), m_nZeroCount(zeroRows ? zeroCount : 0), m_pZero(zeroRows),
      m_bServo(servo) {}

void CLibraDB::SetToServoDB(BOOL servo) {
    m_bServo = servo ? TRUE : FALSE;
    if (m_bServo) {
        m_pRows = kServoRows;
        m_nCount = CountOf(kServoRows);
        m_pZero = kServoZero;
        m_nZeroCount = CountOf(kServoZero);
    } else {
        m_pRows = kVectorRows;
        m_nCount = CountOf(kVectorRows);
        m_pZero = kVectorZero;
        m_nZeroCount = CountOf(kVectorZero);
    }
}

int CLibraDB::GetMaxMenus() const { return m_nCount ? m_pRows[m_nCount - 1].menu : 0; }

// Bisects the half-open range lo to hi, which relies on rows sorted by menu, then parameter. With
// five rows and a key above them all, mid goes 2, 3, 4; the range is then one row, the loop ends,
// and the final comparison returns -1.
int CLibraDB::GetHandle(unsigned short menu, unsigned short parameter) const {
    if (m_nCount == 0) return -1;
    unsigned lo = 0, hi = m_nCount, mid = 0;
    for (;;) {
        mid = (lo + hi) / 2;
        if (hi - lo <= 1) break;
        const RkMenuItemStruct& r = m_pRows[mid];
        if (r.menu < menu || (r.menu == menu && r.parameter < parameter)) {
            lo = mid;
        } else if (r.menu > menu || (r.menu == menu && r.parameter > parameter)) {
            hi = mid;
        } else {
            break;
        }
    }
    const RkMenuItemStruct& r = m_pRows[mid];
    return (r.menu == menu && r.parameter == parameter) ? static_cast<int>(mid) : -1;
}

// A -1 from GetHandle becomes the largest unsigned value here, fails the bound and yields null.
const char* CLibraDB::GetName(unsigned row) const { return row < m_nCount ? m_pRows[row].name : nullptr; }
int CLibraDB::GetMenu(unsigned row) const { return row < m_nCount ? m_pRows[row].menu : -1; }
int CLibraDB::GetParm(unsigned row) const { return row < m_nCount ? m_pRows[row].parameter : -1; }
int CLibraDB::GetBitSize(unsigned row) const { return row < m_nCount ? m_pRows[row].bitSize : 0; }
