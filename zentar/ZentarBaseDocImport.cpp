// ZentarBaseDoc: the pieces that the family documents' imports share
// (opening the source, the master's decimal places).
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "registry/ProgramBlob.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarBaseDoc.h"

BOOL ZentarBaseDoc::OpenImportFile(const char* path) {
    if (!_InitCom()) return FALSE;
    const BOOL opened = _OpenFile(path);
    if (!opened) return FALSE;
    m_pRegistry->InvokeAllCalcs();
    m_pRegistry->SetTargetModified(0);
    if (m_pUApp) {
        m_pUApp->ClearModified();
        m_pUApp->SetFilename(path ? path : "");
    }
    return opened;
}

void ZentarBaseDoc::_fixMasterDecimalOnImport() {
    if (!m_pRegistry) return;
    RevEnum rev = REV_0;
    unsigned short base = 0;
    if (m_pRegistry->GetInterfaceRev(rev, base) != S_OK || rev < 4) return;
    TqlVariant distance, counts, decimal;
    if (m_pRegistry->GetAttribute("MasterDistUnits.CharacteristicDistance", ATTR_cvxValue, distance) != S_OK ||
        m_pRegistry->GetAttribute("MasterDistUnits.Counts", ATTR_cvxValue, counts) != S_OK ||
        m_pRegistry->GetAttribute("MasterDistUnits.Decimal", ATTR_cvxValue, decimal) != S_OK)
        return;
    long d = static_cast<long>(distance);
    const long c = static_cast<long>(counts);
    int places = static_cast<int>(decimal);
    // Stops at seven places, and before the distance would leave its range.
    while (d < c && places < 7 && d <= 0x7FFFFFFF / 10) {
        d *= 10;
        ++places;
    }
    TqlVariant newPlaces(static_cast<unsigned short>(places));
    TqlVariant newDistance(d);
    m_pRegistry->SetAttribute("MasterDistUnits.Decimal", ATTR_cvxValue, newPlaces);
    m_pRegistry->SetAttribute("MasterDistUnits.CharacteristicDistance", ATTR_cvxValue, newDistance);
}
