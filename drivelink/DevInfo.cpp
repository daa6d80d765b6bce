#include "drivelink/DevInfo.h"

#include "netbus/MbDeviceIdentity.h"

#include "drivelink/DlMessages.h"
#include "trace/TextConvert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>

namespace {
constexpr WORD kUnset16 = 0xFFFF;
constexpr DWORD kUnset32 = 0xFFFFFFFF;

bool In(WORD v, std::initializer_list<WORD> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

struct IdText {
    WORD id;
    const char* text;
};

const char* Find(const IdText* table, size_t n, WORD id) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].id == id) return table[i].text;
    return nullptr;
}
template <size_t N>
const char* Find(const IdText (&table)[N], WORD id) {
    return Find(table, N, id);
}

// Model texts by family.
constexpr IdText kNyrModels[] = {{1, "204"}, {2, "208"}, {3, "214"}};
constexpr IdText kWyModels[] = {{1, "202"}, {2, "203"}, {3, "205"}};
constexpr IdText kOvdModels[] = {{11, "404"}, {12, "407"}, {13, "410"}, {14, "420"}, {15, "434"}};
constexpr IdText kVyxModels[] = {{1, "202"}, {2, "204"}, {3, "206"}, {4, "209"}, {5, "216"}};
constexpr IdText kCorvinModels[] = {{1, ""}, {2, "II"}, {3, "4000"}};

// Option texts by family.
constexpr IdText kKorOptions[] = {{1, ""},      {2, "Kor-P"}, {3, "Kor-1"},  {4, "Kor-2"}, {5, "Kor-3"},
                                  {6, "Kor-4"}, {7, "SLV"},   {10, "Kor-3E"}, {11, "Kor-4E"}};
constexpr IdText kWyOptions[] = {{1, "b"}, {3, "s"}, {4, "i"}, {8, "iDn"}};
constexpr IdText kRkOptions[] = {{9, "Vireo"}};
constexpr IdText kVyxOptions[] = {{1, "b"}, {4, "i"}, {6, "Kor-4E"}, {8, "iDn"}};

// Rk frame rule: product id 10*k + r.
struct Frame {
    WORD k;
    const char* code;
    WORD maxR;
};
constexpr Frame kRkFrames[] = {{2, "12", 4},  {3, "14", 6},  {4, "22", 3},  {5, "24", 4},  {6, "32", 2},  {7, "34", 3},
                               {8, "35", 7},  {10, "42", 3}, {11, "44", 3}, {12, "46", 6}, {13, "54", 2}, {14, "56", 2},
                               {15, "64", 2}, {16, "66", 2}, {17, "74", 4}, {18, "76", 4}};

void AppendUnknown(std::string* out) {
    std::string text = "Unknown";
    drivelink::LoadMessage(14368, text);
    *out += text;
}
}  // namespace

namespace drivelink {
bool RkModelText(WORD productId, std::string& text) {
    WORD k = productId / 10, r = productId % 10;
    for (const Frame& f : kRkFrames) {
        if (f.k == k && r >= 1 && r <= f.maxR) {
            text = std::string(f.code) + "0" + static_cast<char>('0' + r);
            return true;
        }
    }
    return false;
}
}  // namespace drivelink

CALDX_IMPLEMENT_DYNAMIC(DevInfo, CObject)

DevInfo::DevInfo() { CommonConstructor(); }

DevInfo::DevInfo(const DevInfo& other) {
    CommonConstructor();
    *this = other;
}

DevInfo::DevInfo(WORD group, WORD subgroup, WORD productId, WORD option1, WORD option2, WORD option3) {
    CommonConstructor();
    m_nProductGroup = group;
    m_nProductSubGroup = subgroup;
    m_nProductId = productId;
    m_nOption1Id = option1;
    m_nOption2Id = option2;
    m_nOption3Id = option3;
}

DevInfo DevInfo::FromIdentity(const MbDeviceIdentity& block) {
    DevInfo info(block.productGroup, block.productSubGroup, block.productId, block.option1Id, block.option2Id,
                 block.option3Id);
    info.SetFirmwareRevBase(block.baseFirmware);
    info.SetFirmwareRevOption(block.optionFirmware);
    info.SetInterfaceRevBase(block.baseIntfRev);
    info.SetInterfaceRevOption(block.optionIntfRev);
    return info;
}

void DevInfo::CommonConstructor() {
    m_nAddress = kUnset32;
    m_nOption1Id = kUnset16;
    m_nProductGroup = kUnset16;
    m_nProductSubGroup = kUnset16;
    m_nProductId = kUnset16;
    m_nOption2Id = kUnset16;
    m_nOption3Id = kUnset16;
    m_nFirmwareRevBase = kUnset32;
    m_nFirmwareRevOption = kUnset32;
    m_nInterfaceRevBase = kUnset16;
    m_nInterfaceRevOption = kUnset16;
    m_nVendorUniqueId = kUnset16;
}

DevInfo& DevInfo::operator=(const DevInfo& o) {
    m_nAddress = o.m_nAddress;
    m_nOption1Id = o.m_nOption1Id;
    m_nProductGroup = o.m_nProductGroup;
    m_nProductSubGroup = o.m_nProductSubGroup;
    m_nProductId = o.m_nProductId;
    m_nOption2Id = o.m_nOption2Id;
    m_nOption3Id = o.m_nOption3Id;
    m_nFirmwareRevBase = o.m_nFirmwareRevBase;
    m_nFirmwareRevOption = o.m_nFirmwareRevOption;
    m_nInterfaceRevBase = o.m_nInterfaceRevBase;
    m_nInterfaceRevOption = o.m_nInterfaceRevOption;
    m_nVendorUniqueId = o.m_nVendorUniqueId;
    return *this;
}

int DevInfo::operator==(const DevInfo& o) const {
    return m_nAddress == o.m_nAddress && m_nOption1Id == o.m_nOption1Id && m_nProductGroup == o.m_nProductGroup &&
                   m_nProductSubGroup == o.m_nProductSubGroup && m_nProductId == o.m_nProductId &&
                   m_nOption2Id == o.m_nOption2Id && m_nOption3Id == o.m_nOption3Id &&
                   m_nFirmwareRevBase == o.m_nFirmwareRevBase && m_nFirmwareRevOption == o.m_nFirmwareRevOption &&
                   m_nInterfaceRevBase == o.m_nInterfaceRevBase &&
                   m_nInterfaceRevOption == o.m_nInterfaceRevOption && m_nVendorUniqueId == o.m_nVendorUniqueId
               ? 1
               : 0;
}

int DevInfo::IsSameKind(const DevInfo& o) const {
    return m_nProductGroup == o.m_nProductGroup && m_nProductSubGroup == o.m_nProductSubGroup &&
                   m_nProductId == o.m_nProductId && m_nOption1Id == o.m_nOption1Id
               ? 1
               : 0;
}

int DevInfo::IsKorModule() const {
    if (m_nProductGroup != 1) return 0;
    WORD o1 = m_nOption1Id;
    switch (m_nProductSubGroup) {
        case 1: return In(o1, {2, 3, 4, 5, 6, 10, 11}) ? 1 : 0;
        case 3: return In(o1, {4, 5, 6, 10, 11}) ? 1 : 0;
        case 5: return o1 == 6 ? 1 : 0;
        case 4: return o1 == 9 ? 1 : 0;
        default: return 0;
    }
}

int DevInfo::IsKor3_Kor4Module() const {
    if (m_nProductGroup != 1) return 0;
    WORD o1 = m_nOption1Id;
    switch (m_nProductSubGroup) {
        case 1:
        case 3: return In(o1, {5, 6, 10, 11}) ? 1 : 0;
        case 5: return o1 == 6 ? 1 : 0;
        case 4: return o1 == 9 ? 1 : 0;
        default: return 0;
    }
}

int DevInfo::IsVyxPModule() const {
    return m_nProductGroup == 1 && m_nProductSubGroup == 5 && m_nOption1Id == 6 ? 1 : 0;
}

int DevInfo::IsKorPModule() const {
    return m_nProductGroup == 1 && m_nProductSubGroup == 1 && m_nOption1Id == 2 ? 1 : 0;
}

int DevInfo::IsOptionId2Valid() const {
    if (m_nProductGroup != 1) return 0;
    WORD o1 = m_nOption1Id;
    switch (m_nProductSubGroup) {
        case 1:
        case 3: return In(o1, {5, 6, 10, 11}) ? 1 : 0;
        case 2: return In(o1, {4, 8}) ? 1 : 0;
        case 5: return In(o1, {4, 6, 8}) ? 1 : 0;
        default: return 0;
    }
}

int DevInfo::IsBrissen() const { return m_nVendorUniqueId == kBrissenVendorId ? 1 : 0; }

int DevInfo::IsValidRevision(unsigned packed) const { return ::IsValidRevision(static_cast<int>(packed)); }

WORD DevInfo::GetSharedInterfaceRev() const {
    if (!IsKorModule()) return m_nInterfaceRevBase;
    if (m_nInterfaceRevOption == 0) return m_nInterfaceRevBase;
    if (m_nInterfaceRevBase == 0) return m_nInterfaceRevOption;
    // A Kor-P option module of interface 4 shares interface 5; the record
    // keeps what the device reported.
    WORD option = m_nInterfaceRevOption;
    if (IsKorPModule() && option == 4) option = 5;
    return std::min(m_nInterfaceRevBase, option);
}

void DevInfo::GetAddress(std::string* out) const { *out += std::to_string(static_cast<unsigned long>(m_nAddress)); }

void DevInfo::GetProductGroup(std::string* out) const {
    switch (m_nProductGroup) {
        case 1: *out += "Quadrel"; break;
        case 2: *out += "Corvin"; break;
        case 3: *out += "Yb"; break;
        case 4: *out += "Yc"; break;
        case 5: *out += "Yd"; break;
        default: AppendUnknown(out); break;
    }
}

void DevInfo::GetProductSubGroup(std::string* out) const {
    static const char* const kFamilies[] = {"Nyr", "Wy", "Ovd", "Rk", "Vyx"};
    if (m_nProductGroup == 1 && m_nProductSubGroup >= 1 && m_nProductSubGroup <= 5)
        *out += kFamilies[m_nProductSubGroup - 1];
    else if (m_nProductGroup == 2 && m_nProductSubGroup <= 1)
        *out += "Corvin";
    else
        AppendUnknown(out);
}

void DevInfo::GetProductID(std::string* out) const {
    const char* text = nullptr;
    if (m_nProductGroup == 1) {
        switch (m_nProductSubGroup) {
            case 1: text = Find(kNyrModels, m_nProductId); break;
            case 2: text = Find(kWyModels, m_nProductId); break;
            case 3: text = Find(kOvdModels, m_nProductId); break;
            case 4: {
                std::string model;
                if (drivelink::RkModelText(m_nProductId, model))
                    *out += model;
                else
                    AppendUnknown(out);
                return;
            }
            case 5: text = Find(kVyxModels, m_nProductId); break;
            default: return;  // a family this record does not know: nothing
        }
    } else if (m_nProductGroup == 2) {
        text = Find(kCorvinModels, m_nProductId);
    }
    if (text)
        *out += text;
    else
        AppendUnknown(out);
}

void DevInfo::GetOption1ID(std::string* out) const {
    if (m_nProductGroup != 1) {
        AppendUnknown(out);
        return;
    }
    const char* text = nullptr;
    switch (m_nProductSubGroup) {
        case 1:
        case 3: text = Find(kKorOptions, m_nOption1Id); break;
        case 2: text = Find(kWyOptions, m_nOption1Id); break;
        case 4: text = Find(kRkOptions, m_nOption1Id); break;
        case 5: text = Find(kVyxOptions, m_nOption1Id); break;
        default: return;
    }
    if (text)
        *out += text;
    else
        AppendUnknown(out);
}

std::string DevInfo::ConvertRevToString(unsigned rev) {
    if (rev == 0) return "N/A";
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char ch = static_cast<unsigned char>((rev >> shift) & 0xFF);
        s += std::isprint(ch) ? static_cast<char>(ch) : '?';
    }
    return s;
}

void DevInfo::GetFirmwareRevBase(std::string* out) const { *out += ConvertRevToString(m_nFirmwareRevBase); }
void DevInfo::GetFirmwareRevOption(std::string* out) const { *out += ConvertRevToString(m_nFirmwareRevOption); }

// Packed type codes.

WORD GetSubgroup(DWORD code) { return static_cast<WORD>(code >> 16); }
WORD GetProductID(DWORD code) { return static_cast<WORD>((code >> 8) & 0xFF); }
WORD GetOption1ID(DWORD code) { return static_cast<WORD>(code & 0xFF); }

void GetOption1IDString(DWORD code, std::string* out) {
    out->clear();
    WORD subgroup = static_cast<WORD>((code >> 16) & 0xFF);
    WORD o1 = GetOption1ID(code);
    switch (subgroup) {
        case 1:
        case 3: {
            const char* text = (o1 == 8 || o1 == 9 || o1 < 1 || o1 > 11) ? nullptr : Find(kKorOptions, o1);
            *out = text ? text : "error";
            break;
        }
        case 4: *out = o1 == 9 ? "Vireo" : "error"; break;
        case 5: *out = o1 == 11 ? "Kor-4E" : "error"; break;
        default: break;  // subgroup 2 and the rest: no option text
    }
}

void GetDeviceTypeString(DWORD code, std::string* out, BYTE flags, DWORD) {
    out->clear();
    WORD subgroup = GetSubgroup(code);
    WORD pid = GetProductID(code);
    WORD o1 = GetOption1ID(code);
    auto suffixes = [&](const char* dn, const char* pb, const char* e) {
        if (flags & 0x02) *out += dn;
        if (flags & 0x04) *out += pb;
        if (flags & 0x10) *out += e;
    };
    auto model = [&](const IdText* table, size_t n) {
        const char* t = Find(table, n, pid);
        *out += t ? t : "error";
    };
    switch (subgroup) {
        case 1: {
            static constexpr IdText kMods[] = {{3, "Kor1"}, {4, "Kor2"}, {5, "Kor3"}, {6, "Kor4"}, {10, "Kor3"}, {11, "Kor4"}};
            if (const char* t = Find(kMods, o1)) *out += t;
            suffixes("Dn", "Pb", "E");
            *out += ",Nyr-";
            model(kNyrModels, std::size(kNyrModels));
            break;
        }
        case 2: {
            *out += "Wy";
            switch (o1) {
                case 1: *out += "b"; break;
                case 3: *out += "s"; break;
                case 4:
                    *out += "i";
                    suffixes("Dn", "Pb", "E");
                    break;
                case 8: *out += "iDn"; break;
                default: *out += "error"; break;
            }
            *out += "-";
            model(kWyModels, std::size(kWyModels));
            break;
        }
        case 3: {
            static constexpr IdText kMods[] = {{1, ""},     {3, "Kor1"},   {4, "Kor2"},  {5, "Kor3"},
                                               {6, "Kor4"}, {10, "Kor3E"}, {11, "Kor4E"}};
            const char* t = Find(kMods, o1);
            *out += t ? t : "Kor?";
            suffixes("Dn", "Pb", "E");
            *out += ",Ovd-";
            model(kOvdModels, std::size(kOvdModels));
            break;
        }
        case 4: {
            *out += "Rk-";
            std::string text;
            if (drivelink::RkModelText(pid, text))
                *out += text;
            else if (drivelink::LookupDriveModelName(pid, text))
                *out = text;
            else
                *out += "error";
            break;
        }
        case 5: {
            *out += "Vyx";
            model(kVyxModels, std::size(kVyxModels));
            *out += "-";
            switch (o1) {
                case 1: *out += "B"; break;
                case 4:
                    *out += "I";
                    suffixes("DN", "PB", "E");
                    break;
                case 6:
                    *out += "P";
                    suffixes("DN", "PB", "E");
                    break;
                case 8: *out += "IDN"; break;
                default: break;
            }
            break;
        }
        default: break;
    }
}

void GetOption1IDorDeviceTypeString(DWORD code, std::string* out, BYTE flags, DWORD reserved) {
    GetOption1IDString(code, out);
    if (out->empty()) GetDeviceTypeString(code, out, flags, reserved);
}

void GetOption1IDslashDeviceTypeString(DWORD code, std::string* out, BYTE flags, DWORD reserved) {
    std::string option, type;
    GetOption1IDString(code, &option);
    GetDeviceTypeString(code, &type, flags, reserved);
    *out = option.empty() ? type : option + " / " + type;
}
