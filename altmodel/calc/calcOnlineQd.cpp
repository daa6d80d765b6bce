#include "altmodel/calc/calcOnlineQd.h"
#include "platform/trim.h"

#include "altmodel/CUAppQd.h"
#include "altmodel/calc/QdGuiThread.h"
#include "platform/profile.h"
#include "trace/Utils.h"

#include <cstdio>

namespace {

constexpr uint32_t kFamily = 0x378;
constexpr uint32_t kUserUnits = 0x248;

const CalcPublisherItem kTable[] = {
    {0, 1, 0, 0, 32000, kFamily, {0x5023, 0x2150, 0, 0, 0}},     // cvxData.OnlineStatus
    {1, 1, 0, 0, 32000, kFamily, {0x5019, 0x209C, 0, 0, 0}},     // Fault.cvxDisplayWindow
    {2, 1, 1, 0, 32000, kFamily, {0x50A5, 0x204E, 0, 0, 0}},     // PositionGroup.PosnFeedback
    {3, 1, 0, 0, 32000, kUserUnits, {0x50AD, 0x2355, 0, 0, 0}},  // UserUnit.DistDecimal
    {4, 1, 1, 0, 32000, kFamily, {0x50AE, 0x204F, 0, 0, 0}},     // VelocityGroup.VelFeedback
    {5, 1, 0, 0, 32000, kUserUnits, {0x50AD, 0x206E, 0, 0, 0}},  // UserUnit.VelDecimal
    {6, 1, 1, 0, 32000, kFamily, {0x509F, 0x23AB, 0, 0, 0}},     // InputLine.StatusBitmap
    {7, 1, 1, 0, 32000, kFamily, {0x5019, 0x2069, 0, 0, 0}},     // Fault.DriveFaultsBitmap
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};

}  // namespace

calcOnlineQd::calcOnlineQd() { m_strClassName = "calcOnlineQd"; }

calcOnlineQd::~calcOnlineQd() = default;

void calcOnlineQd::ReleaseRegistry() { KorBaseCalculationObject::ReleaseRegistry(); }

HRESULT calcOnlineQd::OnAttributeChange(AttributeIdEnum, ULONG) {
    qd::RunOnGuiThread(m_poster, [this] { Invoke(); });
    return S_OK;
}

int calcOnlineQd::Invoke() {
    if (!m_pUApp || _EnterInvoke()) return 0;  // true: another run is inside
    if (!m_pPublisherTable && m_pIRegistry) _AquirePublishers(kTable);
    const UINT before = GetOnlineStatus();
    if (m_bReloadDisplayOnline.exchange(0)) ReadDisplayOnline();
    ReadOnlineState(before);
    unsigned short lines = 0;
    _Read(6, lines, ATTR_cvxValue);
    // Bit 0 is the drive's enable input, which stays on when the drive
    // trips. Derived: a drive that holds a fault does not run, so it counts
    // as disabled until the fault is reset, also once the user has closed
    // the fault window without resetting it.
    unsigned int faults = 0;
    _Read(7, faults, ATTR_cvxValue);
    const int enabled = (lines & 1) && faults == 0 ? 1 : 0;
    m_pUApp->SetDriveEnableStatus(enabled);
    int request = 0;
    if (m_fOnlineStatus.load() == 1 && _Read(1, request, ATTR_cvxValue) && request == 1)
        m_pUApp->PostCommand(kCmdFaultDialog);  // the dialog opens from the message loop
    else if (m_pFamily)
        m_pFamily->SetStatusBarTextQd(enabled);
    _ExitInvoke();
    return 1;
}

std::string calcOnlineQd::_ValueText(unsigned valueRow, unsigned decimalsRow, int defaultDecimals) {
    double value = 0;
    _Read(valueRow, value, ATTR_cvxValue);
    int decimals = defaultDecimals;
    if (m_pPublisherTable && _IsSupportedByDevice(&kTable[decimalsRow])) {
        unsigned short d = 0;
        _Read(decimalsRow, d, ATTR_cvxValue);
        decimals = d;
    }
    for (int i = 0; i < decimals; ++i) value /= 10.0;
    std::string units;
    _Read(valueRow, units, ATTR_UnitString);
    units = plat::TrimRight(units);
    char text[160];
    std::snprintf(text, sizeof text, "%#.*f %s", decimals, value, units.c_str());
    return text;
}
