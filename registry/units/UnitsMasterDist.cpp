/*
 * Publishes the master distance unit, derives the names of the master velocity and acceleration
 * units from it, and sets limits from the counts. Invoke reads the names and decimals first,
 * writes the two derived names, then publishes its own text and decimals. The limits come last and
 * are skipped on three registry types, whose units item is not given any here.
 */
#include "registry/units/UnitsMasterDist.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsMasterDist, UnitsBase, 0xFFFF)

namespace {
namespace units_master_dist {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x5117),                // cvxUnits.UMasterDistance
    Row(1, true, 0x5026, 0x2001, kAll, 4),        // MasterDistUnits.Name
    Row(2, true, 0x5026, 0x2018, kAll, 4),        // MasterDistUnits.Decimal
    Row(3, true, 0x5026, 0x212F),                 // MasterDistUnits.CharacteristicDistance
    Row(4, true, 0x5026, 0x20A2, kModule | kVyxP),  // MasterDistUnits.Counts
    Row(5, true, 0x501B, 0x226E, kXol4, 18),      // MasterAxis.cvxMasterEncoderCounts
    Row(6, true, 0x5001, 0x2001),                 // DistUnits.Name
    Row(7, false, 0x5029, 0x2001, kAll, 4),       // MasterVelUnits.Name
    Row(8, false, 0x502A, 0x2001, kAll, 4),       // MasterAccelUnits.Name
    End(),
};
}  // namespace units_master_dist
}  // namespace

UnitsMasterDist::UnitsMasterDist() { m_strClassName = "UnitsMasterDist"; }

HRESULT UnitsMasterDist::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsMasterDist::Invoke() {
    using namespace units_master_dist;
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    _Read(2, m_nLSBDigits, ATTR_cvxValue);
    _Read(1, m_strUnitString, ATTR_cvxValue);
    std::string distName;
    _Read(6, distName, ATTR_cvxValue);
    // These writes re-run the master velocity and acceleration units.
    const std::string velocityName = (distName + "/" + m_strUnitString).substr(0, 12);
    _Write(7, velocityName.c_str(), ATTR_cvxValue);
    // Cutting to 10 characters leaves room for the suffix within the same 12 as the velocity name:
    // "in/rev" becomes "in/rev^2", while a 12-character name loses its last two.
    const std::string accelName = velocityName.substr(0, 10) + "^2";
    _Write(8, accelName.c_str(), ATTR_cvxValue);
    _PublishUnitString();
    _PublishLSBDigits();

    const RegTypeEnum type = _RegistryType();
    if (type != REG_XOL4 && type != REG_XOL4_PELLOR_B && type != REG_XOL4_PELLOR_VRZ) {
        double distance = 0, counts = 0;
        _Read(3, distance, ATTR_cvxValue);
        // Without row 4 the counts stay 0, so the loop below does not run and the full range
        // applies.
        if (_HasRow(4)) _Read(4, counts, ATTR_cvxValue);
        // A master distance of that many counts must fit in 32 bits. Only a
        // positive distance grows toward the counts; any other keeps the limit.
        int limit = 2147483647;
        // Each step trades a factor of ten in distance for one in the limit. Distance 1 with 4000
        // counts takes four steps, to 10000, and the limit falls to 214748; 214748 * 4000 =
        // 858992000 still fits in 32 bits.
        while (distance > 0 && distance < counts) {
            distance *= 10;
            limit /= 10;
        }
        // The range is symmetric, so the lowest 32-bit integer is never used as the minimum.
        m_nMax = limit;
        m_nMin = -limit;
        _Write(0, m_nMax, ATTR_Max);
        _Write(0, m_nMin, ATTR_Min);
    }
    _ExitInvoke();
    return 1;
}
