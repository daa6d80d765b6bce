/*
 * Compares the instances that the registry reports with the count held here, and either takes over
 * the reported number or moves the instances towards the user's count. One run does one or the
 * other, so a fresh report is never answered by deleting instances. The constructor builds the
 * rows from the collection address, and the first run acquires them.
 */
#include "registry/calc/CalcInstanceCounter.h"

#include "registry/calc/CalcInstanceSteps.h"
#include "registry/calc/CalcRids.h"
#include "registry/RegistryIds.h"

namespace {
namespace calc_instance_counter {
CalcPublisherItem Row(int index, int subscribe, int minRev, const RegistryIdType* collection, RegistryIdType last) {
    CalcPublisherItem row{index, subscribe, 0, minRev, 32000, 0x3FF, {0, 0, 0, 0, 0}};
    unsigned n = 0;
    while (n < MAX_REGISTRY_DEPTH && collection[n] != 0) {
        row.address[n] = collection[n];
        ++n;
    }
    // A last of 0 means the row addresses the collection itself.
    if (last != 0 && n < MAX_REGISTRY_DEPTH) row.address[n] = last;
    return row;
}
}  // namespace calc_instance_counter
}  // namespace

CalcInstanceCounter::CalcInstanceCounter(const char* className, std::initializer_list<RegistryIdType> collection,
                                         RegistryIdType placeholder, int minRev)
    : m_placeholder(placeholder) {
    using namespace calc_instance_counter;
    m_strClassName = className;
    unsigned n = 0;
    // One level stays free so that Row can append the table size id.
    for (RegistryIdType id : collection)
        if (n < MAX_REGISTRY_DEPTH - 1) m_collection[n++] = id;
    m_table = {Row(0, 0, minRev, m_collection, 0), Row(1, 1, minRev, m_collection, calc_rid::cvxTableSize),
               Row(2, 0, minRev, m_collection, RID_TableSize), CalcPublisherItem{-1, 0, 0, 0, 0, 0, {}}};
}

HRESULT CalcInstanceCounter::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcInstanceCounter::Invoke() {
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(m_table.data());
    unsigned short reported = 0;
    _Read(2, reported, ATTR_cvxValue);
    if (reported != m_nCount) {
        // The instances changed by other means: their number becomes the count.
        m_nCount = _AdoptedCount(reported);
        _Write(1, static_cast<unsigned short>(m_nCount), ATTR_cvxValue);
    } else if (m_pIRegistry) {
        unsigned short target = 0;
        _Read(1, target, ATTR_cvxValue);
        // m_nCount is passed by reference and ends at the count reached, so the next run finds it
        // equal to TableSize if the registry followed.
        CalcInstanceSteps::BringTo(*m_pIRegistry, m_collection, m_placeholder, m_nCount, target);
    }
    _ExitInvoke();
    return 1;
}
