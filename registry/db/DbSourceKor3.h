// Reader of the main description database; base of every other reader, which
// differ in the database they read and the registry type they answer.
#pragma once
#include "registry/db/DbSource.h"
#include "registry/DescTables.h"

class DbSourceKor3 : public DbSource {
    CALDX_DECLARE_DYNAMIC(DbSourceKor3)

public:
    DbSourceKor3();

    int FindFirstChild(RegistryIdType parent, RegistryIdType& child) override;
    int FindNextChild(RegistryIdType& child) override;
    uint16_t GetChildOrderKey() override;
    int FirstAttribute(AttributeIdEnum& id, TqlVariant& value) override;
    int NextAttribute(AttributeIdEnum& id, TqlVariant& value) override;
    HRESULT NameToRid(const std::string& name, RegistryIdType& rid) override;
    const char* RidToText(RegistryIdType rid) override;
    RegTypeEnum GetRegistryType() override;
    const char* RidToName(RegistryIdType rid) override;

    // Value type (DtaTypeEnum) of an attribute id; 7 when not listed.
    virtual int GetAttributeValueType(AttributeIdEnum id);
    // Converts the current attribute record into the value.
    virtual void GetCurrentAttributeValue(TqlVariant& value);

    // The order key when the variant with this description index holds for
    // this reader, else 0xFFFF.
    uint16_t CheckValidity(uint16_t descriptionIndex);

    // The description index of the current child (walk in progress only).
    bool GetCurrentDescriptionIndex(uint16_t& index) const;

protected:
    explicit DbSourceKor3(const desc::Database& db);

    const desc::Database& m_db;
    int32_t m_attrCursor = NO_WALK;
};
