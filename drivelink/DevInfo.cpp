/*
 * Keeps what a device on the bus reports about itself and turns it into yes/no answers and display
 * text. A record starts with every field unset, is filled from an identity block or through
 * setters, and is then asked for its module class, its shared interface revision or its texts,
 * whose names come mainly from MbCatalog. The free functions at the end do similar naming from a
 * packed type code instead of a record. Text methods of the record append to the caller's string,
 * while the packed-code ones replace it.
 */
#include "drivelink/DevInfo.h"

#include "netbus/MbDeviceIdentity.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbProductNames.h"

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

// Appends text, or "error" when there is none.
void AppendOrError(std::string* out, const char* text) { *out += text ? text : "error"; }

// Option modules that the Nyr and Ovd drives carry: every module but the
// register-mapped drives' motion module.
const char* KorModuleName(WORD option1) {
    // A null result reaches the user in two ways: GetOption1ID turns it into the unknown text,
    // GetOption1IDString into "error".
    return option1 == MbCatalog::kMotionModuleOption ? nullptr : MbCatalog::ModuleName(option1);
}

void AppendUnknown(std::string* out) {
    // LoadMessage leaves text alone when it fails, so this English word is the fallback for
    // message 14368.
    std::string text = "Unknown";
    drivelink::LoadMessage(14368, text);
    *out += text;
}
}  // namespace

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

// The address is not taken from the block, so the caller has to write m_nAddress itself. IsBrissen
// answers 0 until the vendor id is set here.
DevInfo DevInfo::FromIdentity(const MbDeviceIdentity& block) {
    DevInfo info(block.productGroup, block.productSubGroup, block.productId, block.option1Id, block.option2Id,
                 block.option3Id);
    info.SetFirmwareRevBase(block.baseFirmware);
    info.SetFirmwareRevOption(block.optionFirmware);
    info.SetInterfaceRevBase(block.baseIntfRev);
    info.SetInterfaceRevOption(block.optionIntfRev);
    info.SetBrissenUniqueID(block.vendorId);
    return info;
}

// All ones means unset because 0 has a meaning of its own: a zero firmware revision reads "N/A"
// and a zero interface revision is passed over by GetSharedInterfaceRev. The members have no
// initializers, so each constructor runs this before anything reads them.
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

// Copies field by field, and the copy constructor relies on it. A new member has to be added here,
// in operator== and in CommonConstructor, or copies would silently lose it.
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

// The address and all revisions count, so two devices of the same model at different addresses are
// not equal. IsSameKind is the test for the same model.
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

// Compares only group, subgroup, product id and first option. Address, revisions, vendor and the
// other two options may differ, which lets the scan dialog match a found device against a list of
// accepted kinds.
int DevInfo::IsSameKind(const DevInfo& o) const {
    return m_nProductGroup == o.m_nProductGroup && m_nProductSubGroup == o.m_nProductSubGroup &&
                   m_nProductId == o.m_nProductId && m_nOption1Id == o.m_nOption1Id
               ? 1
               : 0;
}

// The same option id can answer differently by family: 4 is a module in subgroups 1 and 3 but not
// in 4 or 5, and subgroup 2 has none. GetSharedInterfaceRev and the scan dialog's rows use the
// answer to decide whether the option's revision matters.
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

// Narrower than IsKorModule: ids 2, 3 and 4 drop out of subgroup 1 and id 4 out of subgroup 3,
// while subgroups 4 and 5 stay the same.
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

// Not a subset of the module tests: subgroup 2 and the ids 4 and 8 of subgroup 5 are accepted here
// although IsKorModule refuses them, and subgroup 4 is refused although it can be a module.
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

// The leading :: is needed; without it the name would resolve to this member and the call would
// recurse without end.
int DevInfo::IsValidRevision(unsigned packed) const { return ::IsValidRevision(static_cast<int>(packed)); }

// The lower of the two revisions is what both sides support. A zero on one side sets no limit, so
// the other side's value is returned, and without a module only the base counts. For example, base
// 7 with a Kor-P option of 4 gives min(7, 5) = 5, and base 3 gives 3.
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

// Written in decimal, so an unset address reads 4294967295.
void DevInfo::GetAddress(std::string* out) const { *out += std::to_string(static_cast<unsigned long>(m_nAddress)); }

void DevInfo::GetProductGroup(std::string* out) const {
    if (const char* line = MbCatalog::ProductLineName(m_nProductGroup))
        *out += line;
    else
        AppendUnknown(out);
}

void DevInfo::GetProductSubGroup(std::string* out) const {
    if (const char* family = MbCatalog::FamilyName(m_nProductGroup, m_nProductSubGroup))
        *out += family;
    else
        AppendUnknown(out);
}

void DevInfo::GetProductID(std::string* out) const {
    // A family of group 1 that this record does not know appends nothing.
    if (m_nProductGroup == 1 && (m_nProductSubGroup < 1 || m_nProductSubGroup > 5)) return;
    std::string model;
    // Models are looked up for groups 1 and 2 only. Any other group reads as unknown, just like an
    // id the catalog does not have.
    if ((m_nProductGroup == 1 || m_nProductGroup == 2) &&
        MbCatalog::ModelText(m_nProductGroup, m_nProductSubGroup, m_nProductId, model))
        *out += model;
    else
        AppendUnknown(out);
}

// Has three outcomes: a name, the unknown text, or nothing at all. Nothing is appended for a group
// 1 subgroup outside 1 to 5, as in GetProductID.
void DevInfo::GetOption1ID(std::string* out) const {
    if (m_nProductGroup != 1) {
        AppendUnknown(out);
        return;
    }
    const WORD o1 = m_nOption1Id;
    const char* text = nullptr;
    switch (m_nProductSubGroup) {
        case 1:
        case 3: text = KorModuleName(o1); break;
        case 2: text = MbCatalog::VariantLetter(2, o1); break;
        case 4: text = o1 == MbCatalog::kMotionModuleOption ? MbCatalog::ModuleName(o1) : nullptr; break;
        // In subgroup 5 the first option is either the module or a variant letter, so every id but
        // the module's goes to the letter lookup.
        case 5:
            text = o1 == MbCatalog::kVyxModuleOption ? MbCatalog::ModuleName(MbCatalog::kVyxModule)
                                                     : MbCatalog::VariantLetter(5, o1);
            break;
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
    // Goes from the highest byte to the lowest: 0x41312020 gives "A1" and two blanks. A byte that
    // cannot be printed, zero included, becomes '?', so any non-zero revision yields exactly four
    // characters.
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char ch = static_cast<unsigned char>((rev >> shift) & 0xFF);
        s += std::isprint(ch) ? static_cast<char>(ch) : '?';
    }
    return s;
}

std::string DevInfo::ConvertRevWordToString(unsigned word) {
    word &= 0xFFFF;
    // Zero has to be caught before the blanks are added below, since 0x2020 alone is no longer
    // zero and would read as two question marks.
    if (word == 0) return ConvertRevToString(0);
    // The word becomes the upper half and two blanks the lower: 16689 is 0x4131, so 0x41312020 is
    // converted and then trimmed to "A1".
    std::string s = ConvertRevToString(word << 16 | 0x2020);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void DevInfo::GetFirmwareRevBase(std::string* out) const { *out += ConvertRevToString(m_nFirmwareRevBase); }
void DevInfo::GetFirmwareRevOption(std::string* out) const { *out += ConvertRevToString(m_nFirmwareRevOption); }

// Packed type codes.

WORD GetSubgroup(DWORD code) { return static_cast<WORD>(code >> 16); }
// For example, code 0x00010A05 splits into subgroup 1, product id 10 and option id 5.
WORD GetProductID(DWORD code) { return static_cast<WORD>((code >> 8) & 0xFF); }
WORD GetOption1ID(DWORD code) { return static_cast<WORD>(code & 0xFF); }

// An empty result means that the subgroup has no option text. An unrecognized module in subgroups
// 1, 3, 4 and 5 gives "error" instead, and the two combining functions below depend on that
// difference.
void GetOption1IDString(DWORD code, std::string* out) {
    out->clear();
    WORD subgroup = static_cast<WORD>((code >> 16) & 0xFF);
    WORD o1 = GetOption1ID(code);
    switch (subgroup) {
        case 1:
        case 3: AppendOrError(out, KorModuleName(o1)); break;
        case 4: AppendOrError(out, o1 == MbCatalog::kMotionModuleOption ? MbCatalog::ModuleName(o1) : nullptr); break;
        case 5: AppendOrError(out, o1 == MbCatalog::kVyxModule ? MbCatalog::ModuleName(o1) : nullptr); break;
        default: break;  // subgroup 2 and the rest: no option text
    }
}

// Each subgroup has its own layout. Subgroups 1 and 3 put the module tag and fieldbus suffixes
// before the family and model, separated by a comma; 2, 4 and 5 begin with the family. Any other
// subgroup leaves the string empty. The last parameter is ignored.
void GetDeviceTypeString(DWORD code, std::string* out, BYTE flags, DWORD) {
    out->clear();
    WORD subgroup = GetSubgroup(code);
    WORD pid = GetProductID(code);
    WORD o1 = GetOption1ID(code);
    // Suffixes add up in a fixed order, so flags 0x06 give "DnPb". The texts are parameters
    // because subgroup 5 writes them in capitals.
    auto suffixes = [&](const char* dn, const char* pb, const char* e) {
        if (flags & 0x02) *out += dn;
        if (flags & 0x04) *out += pb;
        if (flags & 0x10) *out += e;
    };
    auto model = [&] {
        std::string text;
        *out += MbCatalog::ModelText(1, subgroup, pid, text) ? text : "error";
    };
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const char* family = MbCatalog::FamilyName(1, subgroup);
    // The Kor-1 to Kor-4 modules and their Ethernet variants.
    const int base = MbCatalog::BaseModule(o1);
    const bool motionModule = base >= 3 && base <= 6;
    switch (subgroup) {
        case 1:
            if (motionModule) *out += MbCatalog::ModuleTag(base);
            suffixes("Dn", "Pb", "E");
            *out += std::string(",") + family + "-";
            model();
            break;
        case 2: {
            *out += family;
            const char* letter = MbCatalog::VariantLetter(subgroup, o1);
            AppendOrError(out, letter);
            // In this family only option id 4 shows the fieldbus suffixes; for other ids the flags
            // have no effect.
            if (o1 == 4) suffixes("Dn", "Pb", "E");
            *out += "-";
            model();
            break;
        }
        // An option id that is neither 1 nor a motion module shows "Kor?", whereas subgroup 1
        // leaves the tag out in that case.
        case 3:
            *out += o1 == 1 || motionModule ? MbCatalog::ModuleTag(o1) : "Kor?";
            suffixes("Dn", "Pb", "E");
            *out += std::string(",") + family + "-";
            model();
            break;
        case 4: {
            *out += std::string(family) + "-";
            std::string text;
            // The frame rule goes first and its text follows the family and dash. A name from the
            // drive-model table replaces the whole string, prefix included, hence the plain
            // assignment there.
            if (MbCatalog::RkFrameModelText(pid, text))
                *out += text;
            else if (drivelink::LookupDriveModelName(pid, text))
                *out = text;
            else
                *out += "error";
            break;
        }
        case 5:
            *out += family;
            model();
            *out += "-";
            // Without a letter for the option id the text simply ends with the dash; there is no
            // "error" here as in subgroup 2.
            if (const char* letter = MbCatalog::VariantLetter(subgroup, o1)) {
                *out += upper(letter);
                if (o1 == 4 || o1 == MbCatalog::kVyxModuleOption) suffixes("DN", "PB", "E");
            }
            break;
        default: break;
    }
}

// The device type is used only where the option text is empty. An unrecognized module yields
// "error", which is not empty, so it is shown and the device type is not tried.
void GetOption1IDorDeviceTypeString(DWORD code, std::string* out, BYTE flags, DWORD reserved) {
    GetOption1IDString(code, out);
    if (out->empty()) GetDeviceTypeString(code, out, flags, reserved);
}

// Both callees clear the string they are given, so each needs its own local one before the parts
// are joined.
void GetOption1IDslashDeviceTypeString(DWORD code, std::string* out, BYTE flags, DWORD reserved) {
    std::string option, type;
    GetOption1IDString(code, &option);
    GetDeviceTypeString(code, &type, flags, reserved);
    *out = option.empty() ? type : option + " / " + type;
}
