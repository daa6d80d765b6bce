// ZentarBaseDoc: the user-level and general option commands.
#include "corelib/IRegistry.h"
#include "platform/gui/AppMainWidget.h"
#include "platform/gui/CWinApp.h"
#include "projmodel/CUApp.h"
#include "zentar/CGeneralOptionsDlg.h"
#include "zentar/Xol4Preferences.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarPreferences.h"

void ZentarBaseDoc::OnMenuOptionsPreferencesKor3() {
    RegTypeEnum type = m_regType;
    if (m_pRegistry) m_pRegistry->GetCurrentRegistryType(type);
    // The option module's pages use levels of their own.
    if (type == REG_XOL4 || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ) {
        Xol4Preferences dlg(this, AppMainWidget());
        dlg.DoModal();
    } else {
        ZentarPreferences dlg(this, AppMainWidget());
        dlg.DoModal();
    }
}

void ZentarBaseDoc::OnMenuOptionsGeneralKor3() {
    CGeneralOptionsDlg dlg(AppMainWidget());
    dlg.DoModal();
    // Cancel hands on the value read from the INI file, OK the one written.
    if (m_pUApp) m_pUApp->ShowAdvanceTab(dlg.m_showAdvanceTab);
}
