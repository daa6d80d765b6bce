/*
 * Looks up release strings by interface revision in two constant tables, whose rows come from
 * included .inc files through the REV_ROW and OLD_ROW macros. Each public getter names one column
 * with a pointer to member; Current or Older finds the row and returns that column, or kUnknown
 * when there is no such row. The drive revisions have only an index lookup and no strings here.
 */
#include "corelib/ZentarRevisionInfo.h"

namespace {

// Rows are filled by position, so the field order must match the argument order of REV_ROW. The
// text columns share one type, so swapping two still compiles but returns the wrong release.
struct CurrentRow {
    int rev;
    const char* kor;
    const char* xol;
    const char* kore;
    const char* vyxp;
    const char* vyxb;
    const char* vyxi;
    const char* vyxidn;
    const char* program;
};

// Filled by position from OLD_ROW; note that wyidn comes last, after ovd.
struct OlderRow {
    int rev;
    const char* nyr;
    const char* wyb;
    const char* wyi;
    const char* kor1;
    const char* kor2;
    const char* ovd;
    const char* wyidn;
};

// Turns each REV_ROW entry of the included table into one braced initializer with its trailing
// comma. A new column needs a change here, in CurrentRow and in every row.
#define REV_ROW(r, a, b, c, d, e, f, g, h) {r, a, b, c, d, e, f, g, h},
const CurrentRow kCurrent[] = {
#include "corelib/data/RevisionTables.inc"
};
#undef REV_ROW

#define OLD_ROW(r, a, b, c, d, e, f, g) {r, a, b, c, d, e, f, g},
const OlderRow kOlder[] = {
#include "corelib/data/RevisionTablesOlder.inc"
};
#undef OLD_ROW

// The drive interface revisions, in the order of their table.
const unsigned short kDriveRevs[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                     18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};

const char kUnknown[] = "Unknown revision";

// The column argument selects the field, so one search serves all the getters of this table. Each
// text must be non-null, because a std::string cannot be built from a null pointer.
std::string Current(RevEnum rev, const char* CurrentRow::*column) {
    int i = ZentarRevisionInfo::_GetiFromInterfaceRev(rev);
    return i < 0 ? kUnknown : kCurrent[i].*column;
}

std::string Older(RevEnum rev, const char* OlderRow::*column) {
    int i = ZentarRevisionInfo::_GetiFromInterfaceRevQuadrel(rev);
    return i < 0 ? kUnknown : kOlder[i].*column;
}

}  // namespace

// Scans from the top, so the first of two rows with the same revision wins and rows need no
// sorting. The row count comes from sizeof and follows the table.
int ZentarRevisionInfo::_GetiFromInterfaceRev(int rev) {
    for (size_t i = 0; i < sizeof kCurrent / sizeof kCurrent[0]; ++i)
        if (kCurrent[i].rev == rev) return static_cast<int>(i);
    return -1;
}

int ZentarRevisionInfo::_GetiFromInterfaceRevQuadrel(int rev) {
    for (size_t i = 0; i < sizeof kOlder / sizeof kOlder[0]; ++i)
        if (kOlder[i].rev == rev) return static_cast<int>(i);
    return -1;
}

// The result is a position in kDriveRevs, not a row of kCurrent or kOlder: 34 gives 33, while 0
// and 35 give -1.
int ZentarRevisionInfo::_GetiFromDriveInterfaceRev(unsigned short rev) {
    for (size_t i = 0; i < sizeof kDriveRevs / sizeof kDriveRevs[0]; ++i)
        if (kDriveRevs[i] == rev) return static_cast<int>(i);
    return -1;
}

std::string ZentarRevisionInfo::GetKorFlashRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::kor); }
std::string ZentarRevisionInfo::GetXolFlashRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::xol); }
std::string ZentarRevisionInfo::GetKoreFlashRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::kore); }
std::string ZentarRevisionInfo::GetVyxpFlashRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::vyxp); }
std::string ZentarRevisionInfo::GetVyxbFlashRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::vyxb); }
std::string ZentarRevisionInfo::GetVyxiFlashRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::vyxi); }
std::string ZentarRevisionInfo::GetVyxidnFlashRevFromInterfaceRevZentar(RevEnum r) {
    return Current(r, &CurrentRow::vyxidn);
}
// Reads the program column, the one field whose name differs from the getter's.
std::string ZentarRevisionInfo::GetCaldrRevFromInterfaceRevZentar(RevEnum r) { return Current(r, &CurrentRow::program); }
std::string ZentarRevisionInfo::GetNyrFlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::nyr); }
std::string ZentarRevisionInfo::GetWybFlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::wyb); }
std::string ZentarRevisionInfo::GetWyiFlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::wyi); }
std::string ZentarRevisionInfo::GetWyiDnFlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::wyidn); }
std::string ZentarRevisionInfo::GetKor1FlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::kor1); }
std::string ZentarRevisionInfo::GetKor2FlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::kor2); }
std::string ZentarRevisionInfo::GetOvdFlashRevFromInterfaceRevQuadrel(RevEnum r) { return Older(r, &OlderRow::ovd); }
