// Keeps the number of instance nodes of a collection equal to the user's
// count. Row 0 is the collection, row 1 its cvxTableSize (the user's count,
// watched), row 2 its TableSize (the instances that exist). When TableSize
// differs from the count held, the counter adopts it and publishes it as the
// user's count (a file load or an upload made the instances); otherwise it
// creates instances up to the user's count or deletes them from the top.
#pragma once
#include <vector>

#include "corelib/KorBaseCalculationObject.h"

class CalcInstanceCounter : public KorBaseCalculationObject {
public:
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // The number of instances the counter believes exist.
    unsigned GetHeldCount() const { return m_nCount; }

protected:
    // The table rows are built for this object alone from the collection's
    // address; rows exist from interface revision minRev on, for every device.
    CalcInstanceCounter(const char* className, std::initializer_list<RegistryIdType> collection,
                        RegistryIdType placeholder, int minRev);
    // The count adopted when the registry reports n instances.
    virtual unsigned _AdoptedCount(unsigned n) { return n; }

private:
    std::vector<CalcPublisherItem> m_table;
    RegistryIdType m_collection[5] = {};
    RegistryIdType m_placeholder;
    unsigned m_nCount = 0;
};
