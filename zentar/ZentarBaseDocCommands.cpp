// ZentarBaseDoc: the upgrade of a project to the newest registry revisions,
// the update of changed values into the device's RAM, and the copy of a
// system program between two documents.
#include "corelib/IRegistry.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "registry/CoRegistry.h"
#include "trace/TraceFilter.h"
#include "trace/EventWait.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/PollingSuspension.h"
#include "zentar/ZentarBaseDoc.h"

#include <cstdio>

namespace {

constexpr int kNewestRevision = 36;
constexpr int kNewestBaseRevision = 34;

}  // namespace

BOOL ZentarBaseDoc::_SaveFirst(const char* question) {
    const int answer = plat::MessageBox(question, {}, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return FALSE;
    // A save that was cancelled or failed keeps the project as it is.
    if (answer == IDYES && !DoSave(GetPathName().c_str())) {
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::_SaveFirst] the save did not complete; nothing is changed");
        return FALSE;
    }
    return TRUE;
}

void ZentarBaseDoc::OnConvert() {
    if (!m_pRegistry) return;
    if (!m_batchTestRunning && !_SaveFirst("Do you want to save the current configuration before it is upgraded?")) return;
    CWinApp* app = CWinApp::Get();
    StatusWnd progress("Upgrading to current configuration...", app ? app->GetMainWidget() : nullptr, 0, 0, 1);
    UpdateAllViews(nullptr, kHintRegistryChanging);
    RegTypeEnum type = REG_INVALID;
    m_pRegistry->GetCurrentRegistryType(type);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    m_pRegistry->GetInterfaceRev(rev, base);
    // The registry is built anew: what the document's calculations hold of
    // the old one goes first (they take the new one's items when next run).
    if (m_pUApp) m_pUApp->LetGoOfRegistryItems();
    const HRESULT recreated =
        m_pRegistry->Recreate(type, static_cast<RevEnum>(kNewestRevision), kNewestBaseRevision, 0);
    UpdateAllViews(nullptr, kHintRegistryChanged);
    if (FAILED(recreated)) {
        // The registry keeps what it held; the user learns that nothing changed.
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnConvert] Error: the registry could not be upgraded (0x%08X)",
                             static_cast<unsigned>(recreated));
        progress.DestroyWindow();
        plat::MessageBox("The configuration could not be upgraded to the current features.  It is unchanged.", {},
                         MB_OK | MB_ICONWARNING);
        return;
    }
    m_pRegistry->InvokeAllCalcs();
    m_pRegistry->SetTargetModified(1);
    if (m_pUApp) m_pUApp->ClearModified();
    SetPathName(GetPathName(), FALSE);
    progress.SetMessage("Upgrade completed.");
    // The message stays in view for a moment; the window keeps drawing.
    ProcessEventsUntil([this] { return m_batchTestRunning; }, 1000);
    progress.DestroyWindow();
    if (m_batchTestRunning)
        tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, " == BatchTest - Converting Quadrel %d > %d,  Registry %d > %d", base,
                                       kNewestBaseRevision, static_cast<int>(rev), kNewestRevision);
}

BOOL ZentarBaseDoc::CanConvert() {
    if (!m_pRegistry || IsConnected()) return FALSE;
    RevEnum rev = REV_0;
    unsigned short base = 0;
    m_pRegistry->GetInterfaceRev(rev, base);
    return static_cast<int>(rev) != kNewestRevision;
}

void ZentarBaseDoc::OnUpdateKor3() {
    if (!m_pRegistry) return;
    PollingSuspension polling(m_pRegistry, "OnUpdateKor3");
    m_pRegistry->UpdateModule();
}

void ZentarBaseDoc::OnUpdateFromNvm() {
    if (!m_pUApp) return;
    if (!m_pUApp->GetNvm()) {
        // A kind whose project keeps no NVM snapshot: the command says so
        // rather than doing nothing in silence.
        plat::MessageBox("This project keeps no NVM values apart from its parameters: Upload NVM has nothing to bring "
                         "into it.\n\nDevice > Upload Drive brings the drive's values into the project.",
                         "Upload NVM", MB_OK | MB_ICONINFORMATION);
        return;
    }
    try {
        m_pUApp->UpdateFromNvm();
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnUpdateFromNvm] Sucessfully Completed.");
    } catch (const CDisconnectException3& e) {
        char text[1200];
        std::snprintf(text, sizeof text, "Communications Error\n\nProblem: %s \n\nSolution: %s", e.m_strProblem.c_str(),
                      e.m_strSolution.c_str());
        plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnUpdateFromNvm] DisconnectException3 caught- %s.", e.m_strProblem.c_str());
    } catch (...) {
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnUpdateFromNvm] Exception caught and passed on up.");
        throw;
    }
}

BOOL ZentarBaseDoc::CopySysProgram(WORD program, ZentarBaseDoc& source) {
    if (!m_pRegistry || !source.m_pRegistry) return FALSE;
    RegistryIdType instance = 0;
    if (FAILED(m_pRegistry->GetEncodeProgramInstance(program, instance))) return FALSE;
    RegistryIdType at[MAX_REGISTRY_DEPTH] = {0x5012, instance, 0x20FD, 0, 0};
    TqlVariant mine, theirs;
    if (m_pRegistry->GetAttribute(at, ATTR_cvxValue, mine) != S_OK ||
        source.m_pRegistry->GetAttribute(at, ATTR_cvxValue, theirs) != S_OK)
        return FALSE;
    if (mine.vt != VT_TQLBYTEARRAY || theirs.vt != VT_TQLBYTEARRAY || !mine.pTqlBytes || !theirs.pTqlBytes) return FALSE;
    *mine.pTqlBytes = *theirs.pTqlBytes;
    return TRUE;
}
