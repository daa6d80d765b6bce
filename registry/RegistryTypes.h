// Registry types (device kinds), interface revisions, reader families,
// fieldbus option bits and registry categories.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wintypes.h"
#include "registry/RegistryIds.h"

// Family bits of the description readers (bits 0-15 of a reader mask and of
// a validity record's mask).
enum : uint32_t {
    FAMILY_KOR3 = 0x0001,
    FAMILY_KOR4 = 0x0002,
    FAMILY_XOL4 = 0x0004,
    FAMILY_WYB = 0x0008,
    FAMILY_WYI = 0x0010,
    FAMILY_VYXB = 0x0020,
    FAMILY_VYXI = 0x0040,
    FAMILY_VYXP = 0x0080,
    FAMILY_OVM = 0x0100,
    FAMILY_KOR2 = 0x0200,
    FAMILY_PLXE = 0x0400,
    FAMILY_KOR3E = 0x0800,
    FAMILY_KOR4E = 0x1000,
    FAMILY_ALL = 0x1FFF,
    FAMILY_MASK = 0xFFFF,
};

// Fieldbus option bits (bits 16-30 of a mask).
enum : uint32_t {
    OPTION_DEVICENET = 0x10000,
    OPTION_PROFIBUS = 0x20000,
    OPTION_ETHERNETIP = 0x40000,
    OPTION_MASK = 0x7FFF0000,
};

// Registry categories that many subsystems branch on.
enum RegCategoryEnum : int {
    REGCAT_NONE = 0,
    REGCAT_MODULE = 1,   // module family and the Vyx-P drives
    REGCAT_XOL4 = 2,     // the Xol4 option-module family
    REGCAT_WYX = 3,      // Wyb and Wyi
    REGCAT_VYX = 4,      // Vyx-B and Vyx-I
    REGCAT_OVM = 5,      // Ovm and Kor2
};

struct RegTypeInfo {
    int type;
    const char* regText;      // the text XML parameter files carry
    const char* displayText;  // the text dialogs and traces show
    const char* readerClass;  // reader class of the factory
    uint32_t mask;            // family bit and option bits of the reader
    int category;
};

inline constexpr RegTypeInfo kRegTypeInfo[] = {
    {REG_KOR3, "REG_KOR3", "Kor3", "DbSourceKor3", 0x1, 1},
    {REG_KOR3DN, "REG_KOR3DN", "Kor3/DN", "DbSourceKor3", 0x10001, 1},
    {REG_KOR4, "REG_KOR4", "Kor4", "DbSourceKor4", 0x2, 1},
    {REG_KOR4DN, "REG_KOR4DN", "Kor4/DN", "DbSourceKor4", 0x10002, 1},
    {REG_KOR3PB, "REG_KOR3PB", "Kor3/PB", "DbSourceKor3", 0x20001, 1},
    {REG_KOR4PB, "REG_KOR4PB", "Kor4/PB", "DbSourceKor4", 0x20002, 1},
    {REG_XOL4, "REG_XOL4", "Vireo", "DbSourceXol4", 0x4, 2},
    {REG_KOR3EIP, "REG_KOR3EIP", "Kor3/E", "DbSourceKor3E", 0x40800, 1},
    {REG_KOR4EIP, "REG_KOR4EIP", "Kor4/E", "DbSourceKor4E", 0x41000, 1},
    {REG_KORWYB, "REG_KORWYB", "WYB", "DbSourceWyb", 0x8, 3},
    {REG_KORWYI, "REG_KORWYI", "WYI", "DbSourceWyi", 0x10, 3},
    {REG_KORWYIDN, "REG_KORWYIDN", "WYIDN", "DbSourceWyi", 0x10010, 3},
    {REG_VYXB, "REG_VYXB", "VyxB", "DbSourceVyxB", 0x20, 4},
    {REG_VYXI, "REG_VYXI", "VyxI", "DbSourceVyxI", 0x40, 4},
    {REG_VYXIDN, "REG_VYXIDN", "VyxIDN", "DbSourceVyxI", 0x10040, 4},
    {REG_VYXP, "REG_VYXP", "Vyx-P", "DbSourceVyxP", 0x40080, 1},
    {REG_VYXPDN, "REG_VYXPDN", "Vyx-PDN", "DbSourceVyxP", 0x50080, 1},
    {REG_OVM, "REG_OVM", "Ovm", "DbSourceOvm", 0x100, 5},
    {REG_KOR2OVD, "REG_KOR2OVD", "Kor2Ovd", "DbSourceKor2", 0x200, 5},
    {REG_VYXPPB, "REG_VYXPPB", "Vyx-PPB", "DbSourceVyxP", 0x60080, 1},
    {REG_XOL4_PELLOR_B, "REG_XOL4_PELLOR_B", "PELLOR_B", "DbSourcePlxE", 0x400, 2},
    {REG_XOL4_PELLOR_VRZ, "REG_XOL4_PELLOR_VRZ", "PELLOR_VRZ", "DbSourcePlxE", 0x400, 2},
};

inline constexpr const RegTypeInfo* FindRegTypeInfo(int type) {
    return (type >= REG_FIRST && type <= REG_LAST) ? &kRegTypeInfo[type - 1] : nullptr;
}

// Category of a registry type; 0 for any value outside 1-22.
inline constexpr int RegistryCategoryOf(int type) {
    const RegTypeInfo* info = FindRegTypeInfo(type);
    return info ? info->category : REGCAT_NONE;
}

// Reader mask (family bit and option bits) of a type; 0 when it has none.
inline constexpr uint32_t RegistryTypeMask(int type) {
    const RegTypeInfo* info = FindRegTypeInfo(type);
    return info ? info->mask : 0;
}

// The REG_ text of a type; "REG_INVALID" for any value outside 1-22.
inline const char* RegistryTypeRegText(int type) {
    const RegTypeInfo* info = FindRegTypeInfo(type);
    return info ? info->regText : "REG_INVALID";
}

// Display text of a type with S_OK; "REG_INVALID" and E_FAIL for 0; an empty
// text and E_FAIL for any other value.
inline HRESULT RegistryTypeDisplayText(int type, std::string& text) {
    if (const RegTypeInfo* info = FindRegTypeInfo(type)) {
        text = info->displayText;
        return S_OK;
    }
    text = (type == REG_INVALID) ? "REG_INVALID" : "";
    return E_FAIL;
}

// The type whose REG_ text equals the text without regard to case; 0 when
// none does.
inline RegTypeEnum RegistryTypeFromText(const std::string& text) {
    for (const RegTypeInfo& info : kRegTypeInfo) {
        const char* p = info.regText;
        size_t i = 0;
        for (; p[i] != '\0' && i < text.size(); ++i) {
            char a = p[i], b = text[i];
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
            if (a != b) break;
        }
        if (p[i] == '\0' && i == text.size()) return static_cast<RegTypeEnum>(info.type);
    }
    return REG_INVALID;
}

// Registry type of a scanned device identity (product sub-group, option 1 id
// and option 3 id). Types 21 and 22 are never derived from an identity.
inline HRESULT RegistryTypeFromIdentity(int subGroup, int option1, int option3, RegTypeEnum& type) {
    int t = 0;
    auto pick3 = [&](int a, int b, int c) {
        if (option3 == 0) return a;
        if (option3 == 1) return b;
        if (option3 == 2) return c;
        return 0;
    };
    if (subGroup == 1 || subGroup == 3) {
        if (option1 == 5) t = pick3(1, 2, 5);
        else if (option1 == 6) t = pick3(3, 4, 6);
        else if (option1 == 10) t = 8;
        else if (option1 == 11) t = 9;
        else if (subGroup == 3 && option1 == 1) t = 18;
        else if (subGroup == 3 && option1 == 4) t = 19;
    } else if (subGroup == 2) {
        if (option1 == 1) t = 10;
        else if (option1 == 4 && option3 == 0) t = 11;
        else if (option1 == 8) t = 12;
    } else if (subGroup == 4) {
        t = 7;
    } else if (subGroup == 5) {
        if (option1 == 1) t = 13;
        else if (option1 == 4) t = (option3 == 0) ? 14 : (option3 == 1) ? 15 : 0;
        else if (option1 == 6) t = pick3(16, 17, 20);
    }
    type = static_cast<RegTypeEnum>(t);
    return t != 0 ? S_OK : E_FAIL;
}

// Address of the drive-type parameter of a registry category: MotorAxis.DriveType
// for categories 1 and 2, Setup.DriveType for 3, 4 and 5. False (and an
// empty address) for any other category.
inline bool DriveTypeAddress(int category, RegistryIdType (&addr)[MAX_REGISTRY_DEPTH]) {
    for (RegistryIdType& id : addr) id = RID_NULL;
    switch (category) {
    case REGCAT_MODULE:
    case REGCAT_XOL4: addr[0] = RID_MotorAxis; break;
    case REGCAT_WYX:
    case REGCAT_VYX:
    case REGCAT_OVM: addr[0] = RID_Setup; break;
    default: return false;
    }
    addr[1] = RID_DriveType;
    return true;
}
