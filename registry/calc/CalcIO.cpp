/*
 * Deletes placeholder instances from the registry according to the address the object itself sits
 * at. The first id selects either an I/O collection, which loses its instance 0, or a connector
 * parent, where the second id then selects how many connector instances go. m_RegAddr doubles as
 * the address of each deletion, so every branch puts its borrowed ids back to 0.
 */
#include "registry/calc/CalcIO.h"

#include "registry/calc/CalcMaker.h"

CALDX_IMPLEMENT_SERIAL(CalcIO, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_io {
const bool kRegistered = RegisterCalcClass<CalcIO>(7);

// I/O collections and the kind of their instance 0.
struct Collection {
    RegistryIdType collection;
    RegistryIdType instance0;
};
const Collection kCollections[] = {
    {0x5008, 0x8C00},  // Input
    {0x5020, 0x8C00},  // DriveInput
    {0x5009, 0x9000},  // Output
    {0x5105, 0x9000},  // DriveOutput
    {0x501C, 0xA000},  // AnalogOutput
    {0x5088, 0x9100},  // RkAnalogOutput
    {0x5089, 0x9200},  // RkAnalogInput
};
// Connector kinds of the option module's connectors: instance kind and count.
struct Connector {
    RegistryIdType kind;
    RegistryIdType instanceKind;
    unsigned count;
};
// Two kinds share the instance kind 0x87 with different counts, so the lookup must go by the
// connector kind.
const Connector kConnectors[] = {
    {0x5155, 0xE0, 1},  // RkIO
    {0x5156, 0x82, 4},  // RkInput
    {0x5157, 0x81, 7},  // RkRelay
    {0x515E, 0x83, 1},  // VrzInput
    {0x515F, 0x85, 1},  // VrzOutput
    {0x5160, 0x86, 7},  // Xrelay
    {0x5161, 0x87, 4},  // Xinput
    {0x5162, 0x89, 1},  // XIO
    {0x5192, 0x87, 1},  // Xinput120V
};
constexpr RegistryIdType kVrzConnect = 0x5046, kRkConnect = 0x5041;
}  // namespace calc_io
}  // namespace

CalcIO::CalcIO() { m_strClassName = "CalcIO"; }

int CalcIO::Invoke() {
    using namespace calc_io;
    if (_EnterInvoke()) return 0;
    if (m_pIRegistry) {
        for (const Collection& c : kCollections) {
            if (m_RegAddr[0] != c.collection) continue;
            m_RegAddr[1] = c.instance0;
            m_pIRegistry->DeleteInstance(m_RegAddr);
            // The object's own address must be restored, since the tests below and later runs read
            // it again.
            m_RegAddr[1] = 0;
        }
        if (m_RegAddr[0] == kVrzConnect || m_RegAddr[0] == kRkConnect) {
            for (const Connector& c : kConnectors) {
                if (m_RegAddr[1] != c.kind) continue;
                for (unsigned n = 0; n < c.count; ++n) {
                    // The instance kind fills the high byte and the number the low one: 0x82 with
                    // a count of 4 gives 0x8200 to 0x8203.
                    m_RegAddr[2] = static_cast<RegistryIdType>(c.instanceKind << 8 | n);
                    m_RegAddr[3] = 0;
                    m_pIRegistry->DeleteInstance(m_RegAddr);
                }
                m_RegAddr[2] = 0;
            }
        }
    }
    _ExitInvoke();
    return 1;
}
