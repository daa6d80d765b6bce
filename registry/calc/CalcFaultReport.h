// What the fault and error objects share: at the first run they create one
// named registry instance per known fault; each run turns the polled
// bitmaps into the fault list (one name a line, with the sub-fault or trip
// line of some faults after it), decides whether the fault window must pop
// up, and publishes both. Names come from the registry's units objects.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "corelib/KorBaseCalculationObject.h"
#include "registry/calc/CalcIoInstanceRow.h"

class CalcFaultReport : public KorBaseCalculationObject {
public:
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void ReleaseRegistry() override;

protected:
    struct Shape {
        const CalcPublisherItem* table;
        int bitmaps;  // 1 or 2
        int resetRow, windowRow, referenceRow;
        RegistryIdType collection, placeholder;  // where the fault instances live
        RegistryIdType errorNames;               // units item naming error and sub-fault codes
        bool needsErrorNames;                    // nothing is done without them
    };
    explicit CalcFaultReport(const char* className);

    virtual Shape _Shape() const = 0;
    // The units item naming the faults of this registry.
    virtual RegistryIdType _FaultNames(int registryType) const = 0;
    // Instances from a static table (rows of the registry type); null: from the names' enumeration.
    virtual const CalcIoInstanceRow* _StaticFaults(int registryType, size_t& count) const = 0;
    // The instances made, unnamed, where the names' entries make none (the
    // description data hold none): those whose own items the report reads.
    virtual std::vector<int> _InstancesWithoutNames() const { return {}; }
    // The value named for bit i of a bitmap (0 or 1).
    virtual int _ValueOfBit(int bitmap, int bit) const { return bit + 32 * bitmap; }
    // The line that follows the fault of a bit, or "".
    virtual std::string _ExtraLine(int bitmap, int bit) = 0;

    // "  <error-code name>\r\n" of a non-zero sub-fault value read from a row, or "".
    std::string _SubFaultLine(int row);
    std::string _ErrorName(int value);

    IUnitsObject* m_pFaultNames = nullptr;
    IUnitsObject* m_pErrorNames = nullptr;
    int m_bNewFault = 0;
    uint32_t m_nPrevious[2] = {0, 0};

private:
    void _CreateFaultInstances(const Shape& shape);
    // The count of instances made from the names' entries.
    int _CreateFromEnumeration(const Shape& shape, RegistryIdType namesItem);
    IUnitsObject* _UnitsObject(RegistryIdType item);
    std::string _FaultName(int value);
};
