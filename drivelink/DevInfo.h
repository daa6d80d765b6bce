// The identity of one device on the bus: product family and model, option
// module, firmware and interface revisions, bus address. A field whose bits
// are all 1 is unset.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <string>

struct MbDeviceIdentity;

class DevInfo : public CObject {
    CALDX_DECLARE_DYNAMIC(DevInfo)

public:
    DevInfo();
    DevInfo(const DevInfo& other);
    DevInfo(WORD group, WORD subgroup, WORD productId, WORD option1, WORD option2, WORD option3);
    // The ids and revisions of a decoded identity block; the address stays unset.
    static DevInfo FromIdentity(const MbDeviceIdentity& block);
    ~DevInfo() override = default;
    DevInfo& operator=(const DevInfo& other);
    int operator==(const DevInfo& other) const;

    WORD GetProductGroup() const { return m_nProductGroup; }
    void SetProductGroup(WORD v) { m_nProductGroup = v; }
    WORD GetProductSubGroup() const { return m_nProductSubGroup; }
    void SetProductSubGroup(WORD v) { m_nProductSubGroup = v; }
    WORD GetProductID() const { return m_nProductId; }
    void SetProductID(WORD v) { m_nProductId = v; }
    WORD GetOption1ID() const { return m_nOption1Id; }
    void SetOption1ID(WORD v) { m_nOption1Id = v; }
    WORD GetOption2ID() const { return m_nOption2Id; }
    void SetOption2ID(WORD v) { m_nOption2Id = v; }
    WORD GetOption3ID() const { return m_nOption3Id; }
    void SetOption3ID(WORD v) { m_nOption3Id = v; }
    DWORD GetFirmwareRevBase() const { return m_nFirmwareRevBase; }
    void SetFirmwareRevBase(DWORD v) { m_nFirmwareRevBase = v; }
    DWORD GetFirmwareRevOption() const { return m_nFirmwareRevOption; }
    void SetFirmwareRevOption(DWORD v) { m_nFirmwareRevOption = v; }
    WORD GetInterfaceRevBase() const { return m_nInterfaceRevBase; }
    void SetInterfaceRevBase(WORD v) { m_nInterfaceRevBase = v; }
    WORD GetInterfaceRevOption() const { return m_nInterfaceRevOption; }
    void SetInterfaceRevOption(WORD v) { m_nInterfaceRevOption = v; }
    WORD GetBrissenUniqueID() const { return m_nVendorUniqueId; }
    void SetBrissenUniqueID(WORD v) { m_nVendorUniqueId = v; }

    int IsSameKind(const DevInfo& other) const;
    int IsKorModule() const;
    int IsKor3_Kor4Module() const;
    int IsVyxPModule() const;
    int IsKorPModule() const;
    int IsOptionId2Valid() const;
    int IsBrissen() const;
    int IsValidRevision(unsigned packed) const;
    // The interface revision that base and option module share; may raise the
    // stored option revision of a Kor-P module from 4 to 5.
    WORD GetSharedInterfaceRev() const;

    // Text forms; each appends to the caller's string.
    void GetAddress(std::string* out) const;
    void GetProductGroup(std::string* out) const;
    void GetProductSubGroup(std::string* out) const;
    void GetProductID(std::string* out) const;
    void GetOption1ID(std::string* out) const;
    void GetFirmwareRevBase(std::string* out) const;
    void GetFirmwareRevOption(std::string* out) const;
    // The text of a firmware revision packed as four characters, the first
    // in the highest byte ("A1  "; "N/A" for 0), as the identity's reads.
    static std::string ConvertRevToString(unsigned rev);
    // The text of a registry item that holds a revision's two characters,
    // the identity's high word (16689 reads "A1"): the identity's revision
    // with its blanks, as above, without the trailing blanks; "N/A" for 0.
    static std::string ConvertRevWordToString(unsigned word);

    // The vendor id that marks the maker family's devices.
    static constexpr WORD kBrissenVendorId = 0x0B15;

    // Set directly by the code that reads identities from a device.
    DWORD m_nAddress;
    WORD m_nOption1Id;

protected:
    void CommonConstructor();

private:
    WORD m_nProductGroup;
    WORD m_nProductSubGroup;
    WORD m_nProductId;
    WORD m_nOption2Id;
    WORD m_nOption3Id;
    DWORD m_nFirmwareRevBase;
    DWORD m_nFirmwareRevOption;
    WORD m_nInterfaceRevBase;
    WORD m_nInterfaceRevOption;
    WORD m_nVendorUniqueId;
};

// Packed type codes: subgroup in bits 16 and up, product id in bits 8-15,
// option-1 id in bits 0-7 (product group 1 implied).
WORD GetSubgroup(DWORD code);
WORD GetProductID(DWORD code);
WORD GetOption1ID(DWORD code);
void GetOption1IDString(DWORD code, std::string* out);
void GetDeviceTypeString(DWORD code, std::string* out, BYTE fieldbusFlags, DWORD reserved = 0);
// The same two, for callers that hold the text by reference.
inline void GetOption1IDString(DWORD code, std::string& out) { GetOption1IDString(code, &out); }
inline void GetDeviceTypeString(DWORD code, std::string& out, BYTE fieldbusFlags, DWORD reserved = 0) {
    GetDeviceTypeString(code, &out, fieldbusFlags, reserved);
}
void GetOption1IDorDeviceTypeString(DWORD code, std::string* out, BYTE fieldbusFlags, DWORD reserved = 0);
void GetOption1IDslashDeviceTypeString(DWORD code, std::string* out, BYTE fieldbusFlags, DWORD reserved = 0);

namespace drivelink {
// Model name of a product id from the drive-model table; false when unknown.
bool LookupDriveModelName(WORD productId, std::string& text);
}  // namespace drivelink
