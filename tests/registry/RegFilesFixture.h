// Helpers of the registry-file tests: parameters of every kind picked from a
// built registry and marked so that files carry them (the description data
// names no encode priorities or program user levels), and reading a value
// back by name.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "tests/drivelink/TestUtil.h"

namespace regfiles {

struct Picked {
    std::string name;
    int type;
    TqlVariant value;  // a value other than the default, valid for the parameter
};

inline bool IntOfAttr(DescNode* n, AttributeIdEnum id, int64_t& out) {
    TqlVariant v;
    return n && n->GetAttribute(id, v) && VariantToInt64(v, out);
}

// The first node of a selection list under cvxUnits that has a number.
inline bool SelectionNumber(CoRegistry& reg, int64_t units, int64_t& number) {
    DescNode* list = reg.GetDescNode(Addr{RID_cvxUnits, static_cast<RegistryIdType>(units)});
    if (!list) return false;
    for (auto it = list->Children().rbegin(); it != list->Children().rend(); ++it)
        if (IsSelectionId((*it)->GetId()) && IntOfAttr(it->get(), ATTR_DefaultNum, number)) return true;
    return false;
}

// One writeable parameter of each of the types 2, 3, 7, 8 or 18 and 10, with
// a value that differs from the one it has.
inline void Pick(CoRegistry& reg, DescNode* node, std::vector<Picked>& out, std::vector<int>& wanted) {
    const RegistryIdType id = node->GetId();
    if (id == RID_cvxUnits || id == RID_cvxData) return;
    if (IsAtomicId(id)) {
        const int type = node->GetDataType();
        const int key = type == DTA_TEXT ? DTA_STRING : type;
        auto it = std::find(wanted.begin(), wanted.end(), key);
        int64_t access = 0;
        TqlVariant current;
        if (it == wanted.end() || (IntOfAttr(node, ATTR_DataAccess, access) && access == 1) ||
            !node->GetAttribute(ATTR_cvxValue, current))
            return;
        int64_t cur = 0, min = 0, max = 0, number = 0;
        VariantToInt64(current, cur);
        TqlVariant value;
        if (type == DTA_INT32 || type == DTA_UINT16) {
            if (!IntOfAttr(node, ATTR_Min, min)) min = 0;
            if (!IntOfAttr(node, ATTR_Max, max)) max = 1000;
            if (max - min < 2) return;
            value = static_cast<int>(cur == min + 1 ? min + 2 : min + 1);
        } else if (type == DTA_BOOL) {
            value = cur ? 0 : 1;
        } else if (type == DTA_STRING || type == DTA_TEXT) {
            if (!IntOfAttr(node, ATTR_Max, max) || max < 3) return;
            value = "Zq9";
        } else if (type == DTA_SELECTION) {
            if (!IntOfAttr(node, ATTR_UnitsSelection, number) || !SelectionNumber(reg, number, number) || number == cur)
                return;
            value = static_cast<int>(number);
        }
        std::string name;
        node->GetFullName(name);
        if (name.empty() || name.find('#') != std::string::npos) return;
        out.push_back({name, type, value});
        wanted.erase(it);
        return;
    }
    for (const auto& c : node->Children()) Pick(reg, c.get(), out, wanted);
}

inline std::vector<Picked> PickParameters(CoRegistry& reg) {
    std::vector<Picked> out;
    std::vector<int> wanted = {DTA_INT32, DTA_UINT16, DTA_BOOL, DTA_STRING, DTA_SELECTION};
    Pick(reg, reg.GetDataRoot(), out, wanted);
    return out;
}

// Marks a parameter as written to files (priority 1 to 3) and as a program
// variable; a number gets its decimal places (0) where it has none.
inline void Mark(CoRegistry& reg, const std::string& name, int priority) {
    RegNode* node = reg.GetRegNode(name.c_str(), -1);
    ASSERT_TRUE(node) << name;
    node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(priority));
    node->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xF));
    const int type = node->GetDataType();
    TqlVariant digits;
    if (type >= DTA_INT16 && type <= DTA_UINT32 && !node->GetAttribute(ATTR_LSBDigits, digits))
        node->GetDesc()->SetAttribute(ATTR_LSBDigits, TqlVariant(0));
}

// Takes every parameter out of the file sections, so that a test decides
// alone which ones a file carries (the shipped data keeps the settings of
// the register-mapped families).
inline void UnmarkAll(RegNode* node) {
    if (IsAtomicId(node->GetId())) node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(0));
    for (const auto& c : node->Children()) UnmarkAll(static_cast<RegNode*>(c.get()));
}

inline TqlVariant ValueOf(CoRegistry& reg, const std::string& name) {
    TqlVariant v;
    reg.GetAttribute(name.c_str(), ATTR_cvxValue, v);
    return v;
}

// xmllint's answer to an XPath expression on a file.
inline std::string XPath(const std::string& file, const std::string& expression) {
    std::string cmd = "xmllint --xpath '" + expression + "' '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

inline void WriteText(const std::string& path, const std::string& text) {
    dltest::WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace regfiles
