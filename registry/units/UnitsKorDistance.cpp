/*
 * Publishes the distance unit and a line telling how many user units make one motor rev. Drives
 * without user units get fixed text, 4 decimals and no display line. Otherwise name, decimals and
 * scale are read in turn, since the decimals are needed to convert the scale.
 */
#include "registry/units/UnitsKorDistance.h"

#include "registry/units/UnitsRows.h"

namespace {
namespace units_kor_distance {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x51B4, kQd),     // cvxUnits.UDistKor
    Row(1, true, 0x50AD, 0x2001, kQdUser),  // UserUnit.Name
    Row(2, true, 0x50AD, 0x2355, kQdUser),  // UserUnit.DistDecimal
    Row(3, true, 0x50AD, 0x2045, kQdUser),  // UserUnit.Scale
    Row(4, false, 0x50AD, 0x254A, kQdUser), // UserUnit.cvxDisplayDist
    End(),
};
}  // namespace units_kor_distance
}  // namespace

UnitsKorDistance::UnitsKorDistance() { m_strClassName = "UnitsKorDistance"; }

HRESULT UnitsKorDistance::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsKorDistance::Invoke() {
    using namespace units_kor_distance;
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    if (_HasNoUserUnits()) {
        m_strUnitString = "revs";
        m_nLSBDigits = 4;
        m_nMin = -2147483647;
        m_nMax = 2147483647;
        _PublishAll();
    } else {
        _Read(1, m_strUnitString, ATTR_cvxValue);
        _Read(2, m_nLSBDigits, ATTR_cvxValue);
        // The scale row gets the same number of decimals as the distance.
        _Write(3, m_nLSBDigits, ATTR_LSBDigits);
        double scale = 0;
        _Read(3, scale, ATTR_cvxValue);
        // A negative count is taken as 0, because the cast to unsigned short would turn -1 into
        // 65535.
        const double x = ConvertWithLSBDigits(scale, static_cast<unsigned short>(m_nLSBDigits > 0 ? m_nLSBDigits : 0));
        // The lowest 32-bit integer is written as a subtraction because 2147483648 does not fit an
        // int literal. The branch for fixed revs stops one higher.
        m_nMin = -2147483647 - 1;
        m_nMax = 2147483647;
        _PublishAll();
        const std::string text = " " + FixedText(m_nLSBDigits, x) + " " + m_strUnitString + " = 1.0000 motor rev";
        _Write(4, text.c_str(), ATTR_cvxValue);
    }
    _ExitInvoke();
    return 1;
}
