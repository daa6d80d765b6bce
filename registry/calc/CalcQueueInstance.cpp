/*
 * Derives one number of decimals from a queue's source and applies it to four parameters of that
 * queue. The source and the decimals of the axis and master distance units come from publishers,
 * and any attribute change runs the calculation again.
 */
#include "registry/calc/CalcQueueInstance.h"

#include "registry/calc/CalcDecimalPlaces.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcQueueInstance, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_queue_instance {
const bool kRegistered = RegisterCalcClass<CalcQueueInstance>(29);

using namespace calc_rid;
constexpr RegistryIdType kDataIn = 0x21A6, kDataOut = 0x21B2, kQueueOffset = 0x21B0, kExitPosition = 0x21A8;
}  // namespace calc_queue_instance
}  // namespace

CalcQueueInstance::CalcQueueInstance() {
    using namespace calc_rid;
    m_strClassName = "CalcQueueInstance";
    // The table is a member, not a shared constant, because Invoke writes this object's queue
    // instance into row 0.
    m_table = {
        {0, 1, 0, 10, 32000, 0x3FF, {Queue, QueueInstance, Source, 0, 0}},
        {1, 1, 0, 10, 32000, 0x3FF, {DistanceUnits, Decimal, 0, 0, 0}},
        {2, 1, 0, 10, 32000, 0x3FF, {MasterDistUnits, Decimal, 0, 0, 0}},
        {-1, 0, 0, 0, 0, 0, {}},
    };
}

HRESULT CalcQueueInstance::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// Sources 5 to 10 state the places directly: 5 gives 1 and 10 gives 6. Source 4 falls between the
// ranges and gives 0.
int CalcQueueInstance::DecimalsOfSource(int source, int distDecimals, int masterDistDecimals) {
    if (source == 1) return masterDistDecimals;
    if (source == 2 || source == 3) return distDecimals;
    if (source >= 5 && source <= 10) return source - 4;
    return 0;
}

int CalcQueueInstance::Invoke() {
    using namespace calc_queue_instance;
    if (_EnterInvoke()) return 0;
    // Must precede _AquirePublishers, which would otherwise get the placeholder QueueInstance
    // instead of this queue.
    m_table[0].address[1] = m_RegAddr[1];  // this object's queue instance
    if (m_apDataPublishers.empty()) _AquirePublishers(m_table.data());
    int source = 0, distDecimals = 0, masterDecimals = 0;
    _Read(0, source, ATTR_cvxValue);
    _Read(1, distDecimals, ATTR_cvxValue);
    _Read(2, masterDecimals, ATTR_cvxValue);
    const int decimals = DecimalsOfSource(source, distDecimals, masterDecimals);
    if (m_pIRegistry) {
        for (RegistryIdType parameter : {kDataIn, kDataOut, kQueueOffset, kExitPosition}) {
            const RegistryIdType address[5] = {Queue, m_RegAddr[1], parameter, 0, 0};
            CalcDecimalPlaces::Apply(*m_pIRegistry, address, decimals, true);
        }
    }
    _ExitInvoke();
    return 1;
}
