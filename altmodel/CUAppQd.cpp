/*
 * Connects a project's commands, timer and status bar to its registry. A tick applies a pending
 * page change and then lets the online calculation run; that calculation calls back
 * SetStatusBarTextQd or posts kCmdFaultDialog, which returns through OnCommand into _FaultDialog.
 * The status text is shared under m_StatusLock, while m_bTickBusy and m_bFaultDialogOpen keep the
 * tick and the dialog from being entered twice. The fault commands depend on the registry
 * category, which is read anew each time.
 */
#include "altmodel/CUAppQd.h"

#include "altmodel/UAppQdRoot.h"
#include "altmodel/calc/CalcUnitsAssistQd.h"
#include "altmodel/calc/calcOnlineQd.h"
#include "corelib/CCmdUI.h"
#include "corelib/CProgressBar.h"
#include "corelib/IRegistry.h"
#include "platform/gui/ImageStrip.h"
#include "platform/profile.h"
#include "platform/resmodule.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/RefusedCommand.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/diag/ActiveLogDlg.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CSoftView.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

// Register addresses are padded with zeros to five entries. kFaultDisplayWindow and
// kDriveFaultsBitmap name the same registers as rows 1 and 7 of the table in calcOnlineQd.cpp, so
// a change there must be made here too.
const RegistryIdType kFaultReset[5] = {0x5019, 0x2078, 0, 0, 0};
const RegistryIdType kFaultDisplayWindow[5] = {0x5019, 0x209C, 0, 0, 0};
const RegistryIdType kDriveFaultsBitmap[5] = {0x5019, 0x2069, 0, 0, 0};
const RegistryIdType kMotionStop[5] = {0x50A1, 0x21DE, 0, 0, 0};

// The fault commands work in the register-mapped categories only.
bool FaultCategory(int category) { return category >= 3 && category <= 5; }

void ShowFaultsDlg(IRegistry* registry, QWidget* parent) {
    FaultsDlg dlg(registry, parent);
    dlg.DoModal();
}

}  // namespace

// SetUApp must come before the first run, as calcOnlineQd::Invoke returns 0 at once without it.
// SetFamily gives the calculation the same object under its derived type, through which it sets
// the status text.
CUAppQd::CUAppQd() : m_faultDialog(ShowFaultsDlg) {
    auto* online = new calcOnlineQd;
    online->SetUApp(this);
    online->SetFamily(this);
    m_pCalcOnline = online;
    m_pUnitsAssistant = new CalcUnitsAssistQd;
    m_ControlTable.InitializeMap(kControlTable);
}

CUAppQd::~CUAppQd() {
    // The base's shutdown runs after this object's members are gone: it is
    // run here while the status lock and the variables still exist.
    _ShutdownCom();
}

// The cast holds because the constructor stores a calcOnlineQd in the base's pointer. A null
// pointer stays null, so callers test the result.
calcOnlineQd* CUAppQd::GetCalcOnlineQd() const { return static_cast<calcOnlineQd*>(m_pCalcOnline); }

HRESULT CUAppQd::ShutDown() {
    _ShutdownCom();
    m_bFaultDialogOpen = 0;
    return S_OK;
}

HRESULT CUAppQd::GetResourceDllName(std::string& name) {
    name = "QdRZ";
    return S_OK;
}

// The variables are set up before the root is made, because the root's constructor builds the
// whole node tree at once.
UAppNodeBase* CUAppQd::_CreateRootNode() {
    m_Variables.SetupZentarVariables(this);
    return new UAppQdRoot(this, GetSoftView(), GetResourceModule());
}

// A strip that is already filled is kept, so a repeated call does not build the images again.
int CUAppQd::InitializeDerived() {
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    if (m_StandardImages.empty()) m_StandardImages = plat::ImageStrip(module.get(), kStandardBitmap, 16);
    if (m_ProgramImages.empty()) m_ProgramImages = plat::ImageStrip(module.get(), kProgramBitmap, 16);
    return 1;
}

HRESULT CUAppQd::GetStatusBarProfilerString(std::string& text, UINT) {
    text.clear();  // this family shows no profiler text
    return S_OK;
}

// Without a registry, or when the query fails, the result is 0. That lies outside 3 to 5, so
// FaultCategory then turns the fault commands off.
int CUAppQd::_Category() const {
    int category = 0;
    if (IRegistry* registry = GetIRegistry())
        if (registry->GetRegistryCategory(category) != S_OK) category = 0;
    return category;
}

// A write the device refused is traced; the command still counts as handled.
int CUAppQd::_WriteDirect(const RegistryIdType* address, int value, const char* what) {
    IRegistry* registry = GetIRegistry();
    TqlVariant v(value);
    // A missing registry is reported as E_FAIL on the same path as a refusal. Only S_OK counts as
    // written; other success codes are reported too.
    const HRESULT r = registry ? registry->WriteDirect(address, v, 1) : E_FAIL;
    if (r == S_OK) return 1;
    ReportRefusedCommand("CUAppQd", what, r, GetBatchTestMode() != 0);
    return 0;
}

// The base is told first, then the device. The result is 1 even if the device refuses the write,
// and a value of stopped other than 1 writes 0, which takes the stop back.
int CUAppQd::SetMotionStopped(int stopped) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW, "[CUAppQd::SetMotionStopped] Send Stop motion command");
    CUApp::SetMotionStopped(stopped);
    _WriteDirect(kMotionStop, stopped == 1 ? 1 : 0, "Stop motion");
    return 1;
}

int CUAppQd::_DoTick(UINT) {
    // A tick that arrives while an earlier one is still at work, for example from a nested message
    // loop, is dropped rather than queued.
    if (m_bTickBusy || !GetUappRoot()) return 0;
    m_bTickBusy = 1;
    if (IsChangePending()) _ChangeView(GetPendingNode());
    _UpdateStatusBarQd();
    m_bTickBusy = 0;
    return 1;
}

// Unless the online status is 1, the bar is left as it is. While the registry polls, Invoke
// refreshes m_strStatus before the text is painted below.
int CUAppQd::_UpdateStatusBarQd() {
    calcOnlineQd* online = GetCalcOnlineQd();
    if (!online || online->GetOnlineStatus() != 1) return 1;
    IRegistry* registry = GetIRegistry();
    if (registry && registry->IsPoll()) online->Invoke();
    else {
        // The lock must end with this block: GetStatusText below takes the same mutex, which is
        // not recursive, and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_StatusLock);
        m_strStatus = "Polling Stopped";
    }
    if (CProgressBar* bar = GetProgressBar()) {
        bar->SetPos(0);
        bar->SetText(GetStatusText().c_str());
    }
    return 1;
}

int CUAppQd::SetStatusBarTextQd(int driveEnabled) {
    calcOnlineQd* online = GetCalcOnlineQd();
    const bool on = online && online->GetOnlineStatus() == 1;
    std::lock_guard<std::mutex> lock(m_StatusLock);
    // Being offline wins over the drive state, so driveEnabled = 1 still gives an empty text when
    // the online status is not 1.
    m_strStatus = !on ? "" : driveEnabled ? "Drive Ready" : "Drive Disabled";
    return 1;
}

// Returns a copy made under the lock, so the caller may use it while another thread sets a new
// text.
std::string CUAppQd::GetStatusText() const {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    return m_strStatus;
}

int CUAppQd::UpdateUApp() {
    // Without a GUI application there is no cursor to set. Override cursors form a stack in Qt, so
    // the set and the restore depend on the same flag to stay paired.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (BaseViewManager* page = GetBvmCurrent()) page->RefreshView();
    if (gui) QGuiApplication::restoreOverrideCursor();
    return 1;
}

// Code 1 asks for a command's state and code 0 runs it. Only a handler result of exactly 1 becomes
// S_OK.
HRESULT CUAppQd::OnCmdMsg(UINT id, int code) {
    if (code == 1) {
        CCmdUI ui(id);
        return OnUpdateCommand(&ui) == 1 ? S_OK : E_NOTIMPL;
    }
    if (code == 0) return OnCommand(id) == 1 ? S_OK : E_NOTIMPL;
    return E_NOTIMPL;
}

int CUAppQd::_FaultDialog() {
    if (m_bFaultDialogOpen) return 1;  // the dialog is up: further requests are absorbed
    IRegistry* registry = GetIRegistry();
    // Requests posted before the last dialog closed were answered by it:
    // the device asks again by setting its request.
    RegistryIdType address[5];
    std::copy(kFaultDisplayWindow, kFaultDisplayWindow + 5, address);
    TqlVariant request;
    if (!registry || registry->GetAttribute(address, ATTR_cvxValue, request) != S_OK || static_cast<int>(request) != 1)
        return 1;
    // Raised before the dialog runs, because its modal loop keeps delivering messages and the
    // online calculation may post the command again. With three commands posted for one request,
    // the first opens the dialog; the others return early, either on this flag or because the
    // request reads 0 by then.
    m_bFaultDialogOpen = 1;
    if (FaultCategory(_Category())) {
        // Batch mode shows no dialog but still takes the request back below, so the device's
        // request does not keep coming.
        if (!GetBatchTestMode() && m_faultDialog) {
            QWidget* view = GetMainWindow() ? GetMainWindow()->GetWindow() : nullptr;
            QWidget* parent = view ? view->window() : nullptr;
            m_faultDialog(registry, parent);
        }
        // The device asks again until the request is taken back.
        TqlVariant zero(0);
        registry->SetAttribute(address, ATTR_cvxValue, zero);
    }
    m_bFaultDialogOpen = 0;
    return 1;
}

// The fault commands return 1 even when the category or a missing node leaves them nothing to do,
// which keeps other handlers from running them. A refused clear is only reported by _WriteDirect.
int CUAppQd::OnCommand(UINT id) {
    if (!GetUappCurrent() && !GetUappRoot()) return 0;
    // In secure mode the user's commands are refused, the fault commands
    // too; the dialog the drive asks for still comes.
    if (IsModeSecure() && id != kCmdFaultDialog) return 0;
    switch (id) {
    case kCmdViewFaults:
    case kCmdViewErrors:
        if (FaultCategory(_Category()) && GetUappRoot())
            if (UAppNodeBase* node = GetUappRoot()->FindNode(UAppNodeBase::idFaults)) RequestNodePage(node);
        return 1;
    case kCmdClearFaults:
    case kCmdClearErrors:
        if (FaultCategory(_Category())) _WriteDirect(kFaultReset, 1, "Clear faults");
        return 1;
    case kCmdFaultDialog: return _FaultDialog();
    case kCmdOnlineViews:
        // The switch is read again only when the user changes it.
        if (GetCalcOnlineQd()) GetCalcOnlineQd()->ReloadDisplayOnline();
        // ReloadDisplayOnline only raises a flag; the switch itself is read in the calculation's
        // next Invoke, which lowers the flag again.
        return CUApp::OnCommand(id) ? 1 : 0;
    default: return CUApp::OnCommand(id) ? 1 : 0;
    }
}

int CUAppQd::OnUpdateCommand(CCmdUI* ui) {
    if (!ui || !GetUappCurrent() || !GetUappRoot()) return 0;
    const UINT id = ui->m_nID;
    // Commands from 19500 to 20200 go to the current node first, then to the root, and the first
    // nonzero answer ends the search. The fault commands, such as 14005, lie outside this range
    // and reach the switch directly.
    if (id >= 19500 && id <= 20200) {
        if (int r = GetUappCurrent()->OnUpdateCommand(ui, 1)) return r;
        if (int r = GetUappRoot()->OnUpdateCommand(ui, 0)) return r;
    }
    calcOnlineQd* online = GetCalcOnlineQd();
    const bool on = online && online->GetOnlineStatus() == 1;
    switch (id) {
    case kCmdClearFaults:
    case kCmdClearErrors:
        // Secure mode refuses them, and a drive without fault items has nothing to clear.
        ui->Enable(on && !IsModeSecure() && FaultCategory(_Category()));
        return 1;
    case kCmdViewFaults:
    case kCmdViewErrors: {
        BOOL enable = FALSE;
        IRegistry* registry = GetIRegistry();
        if (on && registry && FaultCategory(_Category())) {
            TqlVariant v;
            RegistryIdType address[5];
            std::copy(kDriveFaultsBitmap, kDriveFaultsBitmap + 5, address);
            // A failed read disables the command just as an empty bitmap does. A bitmap of 0 gives
            // FALSE, and one of 4 gives TRUE.
            enable = registry->GetAttribute(address, ATTR_cvxValue, v) == S_OK && static_cast<int>(v) != 0;
        }
        ui->Enable(enable);
        return 1;
    }
    default: return CUApp::OnUpdateCommand(ui) ? 1 : 0;
    }
}

// The current node gets the first chance to show its own topic; the general topic is used when
// there is no node or it declines.
HRESULT CUAppQd::F1Help() {
    if (!IsInitialized()) return E_FAIL;
    if (GetUappCurrent() && GetUappCurrent()->F1Help()) return S_OK;
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CUAppQd::_F1Help()] Calculated HelpID(no uApp found)= 0x%08x",
                                   kHelpNoNode);
    CProjmodelApp::Get().WinHelp(kHelpNoNode, CProjmodelApp::kHelpContext);
    return E_NOTIMPL;
}
