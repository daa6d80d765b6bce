/*
 * Turns the numeric ids of a device into display text by searching small constant tables. Names
 * that follow no rule are looked up by id, while the regular model ranges are computed from the id
 * by arithmetic. ModelText picks the table or rule by group and subgroup; the other lookups stand
 * alone. Lookups that return a pointer give nullptr for an unknown id, and those that fill a
 * string return false and leave it untouched. The returned pointers refer to string literals, so
 * callers need not free them.
 */
#include "netbus/MbProductNames.h"

#include <cstdio>
#include <iterator>

namespace {

struct IdText {
    int id;
    const char* text;
};

// The array size is deduced, so a table can gain rows without a count to maintain. The first row
// with the id wins, so ids must stay unique within a table.
template <size_t N>
const char* Find(const IdText (&table)[N], int id) {
    for (const IdText& row : table)
        if (row.id == id) return row.text;
    return nullptr;
}

constexpr IdText kProductLines[] = {{1, "Quadrel"}, {2, "Corvin"}, {3, "Yb"}, {4, "Yc"}, {5, "Yd"}};
constexpr IdText kFamilies[] = {{1, "Nyr"}, {2, "Wy"}, {3, "Ovd"}, {4, "Rk"}, {5, "Vyx"}};

constexpr IdText kNyrModels[] = {{1, "204"}, {2, "208"}, {3, "214"}};
constexpr IdText kWyModels[] = {{1, "202"}, {2, "203"}, {3, "205"}};
constexpr IdText kOvdModels[] = {{11, "404"}, {12, "407"}, {13, "410"}, {14, "420"}, {15, "434"}};
constexpr IdText kVyxModels[] = {{1, "202"}, {2, "204"}, {3, "206"}, {4, "209"}, {5, "216"}};
constexpr IdText kCorvinModels[] = {{1, ""}, {2, "II"}, {3, "4000"}};
constexpr IdText kYbModels[] = {{1, "208"}, {2, "316"}, {3, "455"}};

struct Module {
    int option1;
    const char* name;
    const char* tag;
};
constexpr Module kModules[] = {{1, "", ""},          {2, "Kor-P", "KorP"},   {3, "Kor-1", "Kor1"},
                               {4, "Kor-2", "Kor2"}, {5, "Kor-3", "Kor3"},   {6, "Kor-4", "Kor4"},
                               {7, "SLV", "SLV"},    {9, "Vireo", "VRZ"},    {10, "Kor-3E", "Kor3E"},
                               {11, "Kor-4E", "Kor4E"}};
const Module* FindModule(int option1) {
    for (const Module& m : kModules)
        if (m.option1 == option1) return &m;
    return nullptr;
}

// Variant letters and the families (subgroups 2 and 5) that have them.
struct Variant {
    int option1;
    const char* letter;
    bool wy, vyx;
};
// The two flags are subgroup 2, then subgroup 5. Option 3 therefore has a letter only in subgroup
// 2, and option 6 only in subgroup 5.
constexpr Variant kVariants[] = {
    {1, "b", true, true}, {3, "s", true, false}, {4, "i", true, true}, {6, "p", false, true}, {8, "iDn", true, true}};

// Frames of the register-mapped range: product id 10·k + r, r from 1 to the
// frame's model count.
struct Frame {
    int k;
    const char* code;
    int models;
};
// Each model count must stay at 9 or below, because the model is the last decimal digit of the
// product id.
constexpr Frame kRkFrames[] = {{2, "12", 4},  {3, "14", 6},  {4, "22", 3},  {5, "24", 4},  {6, "32", 2},  {7, "34", 3},
                               {8, "35", 7},  {10, "42", 3}, {11, "44", 3}, {12, "46", 6}, {13, "54", 2}, {14, "56", 2},
                               {15, "64", 2}, {16, "66", 2}, {17, "74", 4}, {18, "76", 4}};
// The small frames: ids first to first + 4 are models firstModel on.
constexpr int kRkSmallFrames[][2] = {{190, 201}, {200, 401}};

// Order matters: PlrModelText derives the position in this list from the product id. A tenth entry
// would stretch its computed range to id 20 and hide the two Pellor ids, 19 and 20.
constexpr int kPlrModels[] = {1201, 1202, 1203, 1204, 1401, 1402, 1403, 1404, 1405};
constexpr IdText kPellorModels[] = {{19, "Pellor XZ"}, {20, "Pellor XB"}};

}  // namespace

namespace MbCatalog {

const char* ProductLineName(int group) { return Find(kProductLines, group); }

const char* FamilyName(int group, int subgroup) {
    if (group == 1) return Find(kFamilies, subgroup);
    // Both subgroups share the product line's own name, so the text is kept in one place.
    if (group == 2 && (subgroup == 0 || subgroup == 1)) return ProductLineName(2);
    return nullptr;
}

bool ModelText(int group, int subgroup, int productId, std::string& text) {
    const char* model = nullptr;
    if (group == 1) {
        switch (subgroup) {
            case 1: model = Find(kNyrModels, productId); break;
            case 2: model = Find(kWyModels, productId); break;
            case 3: model = Find(kOvdModels, productId); break;
            // Returns directly because this text is composed rather than found in a table, so
            // there is no literal for model to point to.
            case 4: return RkFrameModelText(productId, text);
            case 5: model = Find(kVyxModels, productId); break;
            default: break;
        }
    } else if (group == 2) {
        model = Find(kCorvinModels, productId);
    } else if (group == 3) {
        model = Find(kYbModels, productId);
    }
    // An unknown group, subgroup or id all end here with model still null, before text is written.
    if (!model) return false;
    text = model;
    return true;
}

// Splits the id into frame and model digits: 184 gives k 18 and r 4, hence "76", "0" and "4". An
// id ending in 0, such as 20, matches nothing because r starts at 1.
bool RkFrameModelText(int productId, std::string& text) {
    const int k = productId / 10, r = productId % 10;
    for (const Frame& f : kRkFrames) {
        if (f.k == k && r >= 1 && r <= f.models) {
            text = std::string(f.code) + "0" + static_cast<char>('0' + r);
            return true;
        }
    }
    return false;
}

bool RkSmallFrameModelText(int productId, std::string& text) {
    for (const auto& frame : kRkSmallFrames) {
        if (productId >= frame[0] && productId <= frame[0] + 4) {
            char model[16];
            // Padding to four digits supplies the leading zero: id 203 gives 401 + 203 - 200 =
            // 404, written "0404".
            std::snprintf(model, sizeof model, "%04d", frame[1] + productId - frame[0]);
            text = model;
            return true;
        }
    }
    return false;
}

bool PlrModelText(int productId, std::string& text) {
    constexpr int n = static_cast<int>(std::size(kPlrModels));
    // With nine models, ids 1 to 9 take the first ending and 10 to 18 the second. Id 12 has index
    // 11 % 9 = 2, which gives "Plr 1203-Z".
    if (productId >= 1 && productId <= 2 * n) {
        const bool motion = productId > n;
        text = "Plr " + std::to_string(kPlrModels[(productId - 1) % n]) + (motion ? "-Z" : "-B");
        return true;
    }
    if (const char* name = Find(kPellorModels, productId)) {
        text = name;
        return true;
    }
    return false;
}

const char* ModuleName(int option1) {
    const Module* m = FindModule(option1);
    return m ? m->name : nullptr;
}

const char* ModuleTag(int option1) {
    const Module* m = FindModule(option1);
    return m ? m->tag : nullptr;
}

// Unknown ids pass through unchanged, so the result is not proof that a module exists.
int BaseModule(int option1) { return option1 == 10 ? 5 : option1 == 11 ? 6 : option1; }

const char* VariantLetter(int subgroup, int option1) {
    for (const Variant& v : kVariants)
        if (v.option1 == option1 && ((subgroup == 2 && v.wy) || (subgroup == 5 && v.vyx))) return v.letter;
    return nullptr;
}

}  // namespace MbCatalog
