// Reader of a description database for one registry type at one interface
// revision: walks the valid children of a parent id and their attributes, and
// answers name and text look-ups of registry ids.
//
// A reader serves one walk at a time (its cursors hold the walk state); a
// nested walk needs a reader of its own. Name and text look-ups touch no
// cursor and may be made from any thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/archive.h"
#include "corelib/TqlVariant.h"
#include "platform/wintypes.h"
#include "registry/AttributeIds.h"
#include "registry/RegistryIds.h"
#include "registry/RegistryTypes.h"

class DbSource : public CObject {
    CALDX_DECLARE_DYNAMIC(DbSource)

public:
    static constexpr int32_t NO_WALK = 0x7FF0;

    ~DbSource() override = default;

    // 0 and the first valid child of parent, or 1.
    virtual int FindFirstChild(RegistryIdType parent, RegistryIdType& child) = 0;
    // 0 and the next valid child of the same parent, or 1.
    virtual int FindNextChild(RegistryIdType& child) = 0;
    // Order key of the validity record last examined.
    virtual uint16_t GetChildOrderKey() = 0;
    // 0 and the first attribute of the current child, or 1.
    virtual int FirstAttribute(AttributeIdEnum& id, TqlVariant& value) = 0;
    // 0 and the next attribute of the current child, or 1.
    virtual int NextAttribute(AttributeIdEnum& id, TqlVariant& value) = 0;
    // S_OK and the id of a name (any case), or E_FAIL.
    virtual HRESULT NameToRid(const std::string& name, RegistryIdType& rid) = 0;
    // The long text of an id, or null.
    virtual const char* RidToText(RegistryIdType rid) = 0;
    // The registry type this reader answers for.
    virtual RegTypeEnum GetRegistryType() = 0;
    // The short name of an id, or a generated text "{[0x..]}" for an id
    // without one; the generated text stays valid until the next such call
    // from the same thread.
    virtual const char* RidToName(RegistryIdType rid) = 0;

    int32_t GetInterfaceRev() const { return m_interfaceRev; }
    void SetInterfaceRev(int32_t rev) { m_interfaceRev = rev; }
    uint32_t GetFamilyMask() const { return m_familyMask; }
    void SetFamilyMask(uint32_t mask) { m_familyMask = mask; }
    // Name of the reader's class, as the factory table names it.
    const char* GetClassName() const { return GetRuntimeClass()->m_lpszClassName; }

protected:
    DbSource() = default;
    DbSource(const DbSource&) = delete;
    DbSource& operator=(const DbSource&) = delete;

    int32_t m_interfaceRev = REV_UNSET;
    uint32_t m_familyMask = 0;
    int32_t m_parentId = 0xFFFF;
    int32_t m_nodeCursor = NO_WALK;
    int32_t m_validityCursor = 0;
};

// Makes the reader of a registry type at an interface revision, or null for a
// type outside 1-22. The caller owns and deletes the reader.
DbSource* CreateDbSource(RegTypeEnum type, RevEnum interfaceRev);
