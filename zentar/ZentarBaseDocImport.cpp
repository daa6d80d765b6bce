// ZentarBaseDoc: opening another project as an import source, merging an
// XML parameter file into the document, the register-mapped families'
// import command and the decimal places of the master axis after an import.
//
// A merge changes the document against its file: it never clears the marks
// that make the program ask to save it.
#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "projmodel/CUApp.h"
#include "registry/IRegistryIO.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarImportFileDlg.h"

#include <QApplication>

#include <cctype>

namespace {

RegistryIdType kImportDriveType[] = {20649, 8432, 0};
RegistryIdType kMotorType[] = {20606, 8433, 0};
RegistryIdType kCvxMotorType[] = {20606, 8239, 0};
RegistryIdType kCharacteristicDistance[] = {20518, 8495, 0};
RegistryIdType kCounts[] = {20518, 8354, 0};
RegistryIdType kDecimal[] = {20518, 8216, 0};

struct ImportWaitCursor {
    bool on = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    ImportWaitCursor() {
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ImportWaitCursor() {
        if (on) QApplication::restoreOverrideCursor();
    }
};

}  // namespace

BOOL ZentarBaseDoc::OpenImportFile(const char* path) {
    ImportWaitCursor cursor;
    // The families read a binary source through their archive, which holds
    // the user application too: the source gets its container.
    if (!_InitCom()) return FALSE;
    if (!_OpenFile(path)) {
        // The source was not read: nothing runs on its registry.
        _CleanUpCom();
        return FALSE;
    }
    m_pRegistry->InvokeAllCalcs();
    m_pRegistry->SetTargetModified(0);
    if (m_pUApp) {
        m_pUApp->ClearModified();
        m_pUApp->SetFilename(path ? path : "");
    }
    return TRUE;
}

BOOL ZentarBaseDoc::OpenXMLImportFile(const char* path) {
    ImportWaitCursor cursor;
    RegTypeEnum type = REG_INVALID;
    if (!m_pRegistry || m_pRegistry->GetCurrentRegistryType(type) != S_OK || type == REG_INVALID) {
        // A merge needs the project it goes into.
        plat::MessageBox("There is no project to merge \"" + plat::PathText(path ? path : "") + "\" into.", {},
                         MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    const BOOL result = _XMLMergeFile(path);
    m_pRegistry->InvokeAllCalcs();
    // Whatever the merge took in is not in the document's file yet.
    if (result) SetModifiedFlag(TRUE);
    return result;
}

BOOL ZentarBaseDoc::_XMLMergeFile(const char* path) {
    const std::string p = path ? path : "";
    if (!m_pRegistry) return FALSE;
    const bool tracing = CDefaults().GetTraceOption() != FALSE;
    if (tracing) m_pRegistry->SetTracing(1, "Merge.log");
    BOOL result = TRUE;
    if (!_HasExtension(p, ".ex") && !_HasExtension(p, ".vyx")) {
        plat::MessageBox("to Import an XML file the file extension must be .vyx or .ex", {}, MB_OK);
        result = FALSE;  // nothing was merged
    } else {
        std::string errors;
        const HRESULT hr = m_pRegistry->XMLMergeFile(p.c_str(), errors);
        if (!errors.empty() && !_ReportFileErrors(p, errors)) result = FALSE;
        if (hr != S_OK) result = FALSE;  // the registry has said why
    }
    if (tracing) m_pRegistry->SetTracing(0, "");
    return result;
}

void ZentarBaseDoc::OnImportXMLfile(const std::string& filter) {
    std::string ext;
    if (CMultiDocTemplate* t = GetDocTemplate()) t->GetDocString(ext, CMultiDocTemplate::filterExt);
    ZentarImportFileDlg dlg(filter, ext + "s");
    CWinApp* app = CWinApp::Get();
    if (dlg.DoModal(app ? app->GetMainWidget() : nullptr) && m_pRegistry) {
        UpdateAllViews(nullptr, kHintRegistryChanging);
        TqlVariant driveType, motorType;
        const bool haveDrive = m_pRegistry->GetAttribute(kImportDriveType, ATTR_cvxValue, driveType) == S_OK;
        const bool haveMotor = m_pRegistry->GetAttribute(kCvxMotorType, ATTR_cvxValue, motorType) == S_OK;
        const BOOL merged = OpenXMLImportFile(dlg.GetPath().c_str());
        // The project stays for the drive it was made for.
        if (haveDrive) m_pRegistry->SetAttribute(kImportDriveType, ATTR_cvxValue, driveType);
        // A file that could not be read has changed no motor: after its
        // boxes there is nothing to ask.
        const int answer =
            merged ? plat::MessageBox("Do you wish to Restore the original Motor Type?", {}, MB_YESNO | MB_ICONQUESTION)
                   : IDNO;
        if (answer == IDYES && haveMotor) {
            TqlVariant motor = motorType;
            m_pRegistry->SetAttribute(kMotorType, ATTR_cvxValue, motor);
            m_pRegistry->SetAttribute(kCvxMotorType, ATTR_cvxValue, motorType);
        }
        UpdateAllViews(nullptr, kHintRegistryChanged);
    }
    if (m_pRegistry) m_pRegistry->InvokeAllCalcs();
}

void ZentarBaseDoc::_fixMasterDecimalOnImport() {
    if (!m_pRegistry) return;
    RevEnum rev = REV_0;
    unsigned short base = 0;
    if (m_pRegistry->GetInterfaceRev(rev, base) != S_OK || static_cast<int>(rev) < 4) return;
    TqlVariant distanceValue, countsValue, decimalValue;
    // Without all three values there is nothing to adjust.
    if (m_pRegistry->GetAttribute(kCharacteristicDistance, ATTR_cvxValue, distanceValue) != S_OK ||
        m_pRegistry->GetAttribute(kCounts, ATTR_cvxValue, countsValue) != S_OK ||
        m_pRegistry->GetAttribute(kDecimal, ATTR_cvxValue, decimalValue) != S_OK)
        return;
    long distance = static_cast<long>(distanceValue);
    const long counts = static_cast<long>(countsValue);
    long decimals = static_cast<long>(decimalValue);
    // Stops at seven places, and before the distance would leave its range.
    while (distance < counts && decimals < 7 && distance <= 0x7FFFFFFF / 10) {
        distance *= 10;
        ++decimals;
    }
    TqlVariant newDecimals(decimals), newDistance(distance);
    // A distance scaled for decimal places the registry refused would be
    // read with the old ones: both stay as they were.
    if (m_pRegistry->SetAttribute(kDecimal, ATTR_cvxValue, newDecimals) != S_OK) return;
    m_pRegistry->SetAttribute(kCharacteristicDistance, ATTR_cvxValue, newDistance);
}
