#include "projmodel/CUAppKor3.h"

#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "platform/profile.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UApp3Root.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/ZentarNvm.h"
#include "projmodel/RefusedCommand.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/calcOnlineKor3.h"
#include "projmodel/diag/ActiveLogDlg.h"
#include "projmodel/diag/CalcUnitsAssist.h"
#include "projmodel/programs/UApp3Program.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CSoftView.h"

#include <algorithm>
#include <QWidget>

namespace {

const RegistryIdType kStopMotion[5] = {20486, 8260, 0, 0, 0};
const RegistryIdType kFeedhold[5] = {20486, 8226, 0, 0, 0};
const RegistryIdType kResetFaults[5] = {20505, 8312, 0, 0, 0};
const RegistryIdType kResetErrors[5] = {20584, 8312, 0, 0, 0};
const RegistryIdType kFaultReport[5] = {20505, 8348, 0, 0, 0};
const RegistryIdType kErrorReport[5] = {20584, 8348, 0, 0, 0};

// The instance kinds whose collections take New and Delete: instance node
// type, collection node type, the collection's New and Delete commands.
struct InstanceKind {
    UAppNodeBase::enumTypeID instance;
    UAppNodeBase::enumTypeID collection;
    UINT newCommand;
    UINT deleteCommand;
};
const InstanceKind kInstanceKinds[] = {
    {UAppNodeBase::idIndex, UAppNodeBase::idIndexes, CUAppKor3::kCmdNewIndex, CUAppKor3::kCmdDeleteIndex},
    {UAppNodeBase::idProgram, UAppNodeBase::idPrograms, CUAppKor3::kCmdNewProgram, CUAppKor3::kCmdDeleteProgram},
    {UAppNodeBase::idCamming, UAppNodeBase::idCams, CUAppKor3::kCmdNewCamTable, CUAppKor3::kCmdDeleteCamTable},
};

}  // namespace

namespace {

void ShowActiveLogDialog(int familyClass, IRegistry* registry, QWidget* parent) {
    if (familyClass == 1) {
        FaultsDlg dlg(registry, parent);
        dlg.DoModal();
    } else {
        ErrorDlg dlg(registry, parent);
        dlg.DoModal();
    }
}

}  // namespace

CUAppKor3::CUAppKor3() : m_faultDialog(ShowActiveLogDialog) {
    m_pNvm = std::make_unique<ZentarNvm>();
    m_pWireing = std::make_unique<ZentarWireing>();
    SetWiring(m_pWireing.get());
    auto* calc = new calcOnlineKor3;
    calc->SetUApp(this);
    calc->SetFamily(this);
    m_pCalcOnline = calc;
    m_pUnitsAssistant = new CalcUnitsAssistKor3;
    m_ControlTable.InitializeMap(0);
}

CUAppKor3::~CUAppKor3() {
    // The base's shutdown runs after this object's members are gone: the
    // wiring lets go of the registry now and the base no longer sees it.
    if (m_pWireing) m_pWireing->DisconnectFromRegistry();
    SetWiring(nullptr);
}

calcOnlineKor3* CUAppKor3::GetCalcOnlineKor3() const { return static_cast<calcOnlineKor3*>(m_pCalcOnline); }

HRESULT CUAppKor3::GetResourceDllName(std::string& name) {
    name = "Kor3RZ";
    return S_OK;
}

UAppNodeBase* CUAppKor3::_CreateRootNode() {
    m_Variables.SetupZentarVariables(this);
    return new UApp3Root(this, GetSoftView(), GetResourceModule());
}

int CUAppKor3::FamilyClass() const {
    IRegistry* registry = GetIRegistry();
    RegTypeEnum type{};
    if (!registry || registry->GetCurrentRegistryType(type) != S_OK) return 0;
    const int t = type;
    if ((t >= 1 && t <= 6) || t == 8 || t == 9 || t == 16 || t == 17 || t == 20) return 1;
    if (t == 7 || t == 21 || t == 22) return 2;
    return 0;
}

// A write the device refused is reported; the caller keeps its old state,
// and so does the project's copy of the item, which the write had already
// taken (the online calculation reads the feedhold from there: a refused
// Feedhold must not show the axis held).
int CUAppKor3::_WriteFlag(const RegistryIdType* address, int value, const char* what) {
    IRegistry* registry = GetIRegistry();
    TqlVariant before;
    const bool had = registry && registry->GetAttribute(address, ATTR_cvxValue, before) == S_OK;
    TqlVariant v(value);
    const HRESULT r = registry ? registry->WriteDirect(address, v, 1) : E_FAIL;
    if (r == S_OK) return 1;
    if (had) {
        RegistryIdType at[5] = {};  // the flags' addresses, five ids each
        std::copy_n(address, 5, at);
        registry->SetAttribute(at, ATTR_cvxValue, before);
    }
    ReportRefusedCommand("CUAppKor3", what, r, GetBatchTestMode() != 0);
    return 0;
}

int CUAppKor3::SetMotionStopped(int stopped) {
    tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(0x2000),
                                   "[CUAppKor3::SetMotionStopped]Send Stop motion command");
    if (!_WriteFlag(kStopMotion, stopped == 1 ? 1 : 0, "Stop motion")) return 0;
    CUApp::SetMotionStopped(stopped);
    return 1;
}

int CUAppKor3::_ExecuteFeedhold(int feedhold) {
    const int was = m_bFeedholdStatus.load();
    if (!_WriteFlag(kFeedhold, feedhold == 1 ? 1 : 0, "Feedhold")) {
        // The online calculation may have read the refused value meanwhile.
        m_bFeedholdStatus = was;
        return 0;
    }
    m_bFeedholdStatus = feedhold;
    return 1;
}

int CUAppKor3::_DoTick(UINT) {
    if (m_bTickBusy || !GetUappRoot()) return 0;
    m_bTickBusy = 1;
    if (IsChangePending()) _ChangeView(GetPendingNode());
    UpdateStatusBarWithProgramControllerAndMotionProfile();
    // The page of a program that was run follows its run to its end.
    if (auto* program = dynamic_cast<UApp3Program*>(GetUappCurrent())) {
        unsigned changes = 0;
        calcOnlineKor3* calc = GetCalcOnlineKor3();
        const int active = calc ? calc->ProgramsActive(&changes) : -1;
        program->FollowRun(active, changes);
    }
    m_bTickBusy = 0;
    return 1;
}

HRESULT CUAppKor3::OnCmdMsg(UINT id, int code) {
    if (code == 1) {
        CCmdUI ui(id);
        return OnUpdateCommand(&ui) == 1 ? S_OK : E_NOTIMPL;
    }
    if (code == 0) return OnCommand(id) == 1 ? S_OK : E_NOTIMPL;
    return E_NOTIMPL;
}

int CUAppKor3::_FaultReport() {
    if (m_bFaultReportOpen) return 1;  // the dialog is up: it answers this report too
    const int family = FamilyClass();
    IRegistry* registry = GetIRegistry();
    if (family == 0 || !registry) return 1;
    RegistryIdType address[5];
    std::copy(family == 1 ? kFaultReport : kErrorReport, (family == 1 ? kFaultReport : kErrorReport) + 5, address);
    // Reports posted before the last dialog closed were answered by it.
    TqlVariant report;
    if (registry->GetAttribute(address, ATTR_cvxValue, report) != S_OK || static_cast<int>(report) != 1) return 1;
    m_bFaultReportOpen = 1;
    if (!GetBatchTestMode() && m_faultDialog) {
        QWidget* view = GetMainWindow() ? GetMainWindow()->GetWindow() : nullptr;
        m_faultDialog(family, registry, view ? view->window() : nullptr);
    }
    // The report has been seen: it is acknowledged.
    TqlVariant zero(0);
    registry->SetAttribute(address, ATTR_cvxValue, zero);
    m_bFaultReportOpen = 0;
    return 1;
}

int CUAppKor3::_NewInstance() {
    UAppNodeBase* current = GetUappCurrent();
    if (!current) return 1;
    for (const InstanceKind& k : kInstanceKinds) {
        UAppNodeBase* target = current->GetNodeID() == k.collection ? current
                               : current->GetNodeID() == k.instance ? dynamic_cast<UAppNodeBase*>(current->GetParent())
                                                                    : nullptr;
        if (target) {
            target->OnCommand(k.newCommand, 0);
            break;
        }
    }
    return 1;
}

int CUAppKor3::_DeleteInstance(UINT command) {
    UAppNodeBase* current = GetUappCurrent();
    if (!current) return command == kCmdDelete ? 1 : 0;
    for (const InstanceKind& k : kInstanceKinds) {
        if (command != kCmdDelete && command != k.deleteCommand) continue;
        if (current->GetNodeID() == k.instance) {
            auto* instance = dynamic_cast<UAppCommonInstance*>(current);
            auto* collection = instance ? instance->GetCollection() : nullptr;
            if (!collection) return 1;
            _ChangeView(collection);
            collection->SetCurrentInstance(instance);
            collection->OnCommand(k.deleteCommand, 0);
            return 1;
        }
        if (command != kCmdDelete && current->GetNodeID() == k.collection) {
            current->OnCommand(k.deleteCommand, 0);
            return 1;
        }
    }
    return command == kCmdDelete ? 1 : 0;
}

int CUAppKor3::OnCommand(UINT id) {
    if (!GetUappCurrent() && !GetUappRoot()) return 0;
    // In secure mode the user's commands are refused (the family's fault,
    // feedhold and instance commands too); the report the drive asks for
    // still comes.
    if (IsModeSecure() && id != kCmdFaultReport) return 0;
    const int family = FamilyClass();
    switch (id) {
    case kCmdViewFaults:
    case kCmdViewErrors:
        if (family && GetUappRoot()) {
            UAppNodeBase* node =
                GetUappRoot()->FindNode(static_cast<UAppNodeBase::enumTypeID>(family == 1 ? 5 : 49));
            if (node) RequestNodePage(node);
        }
        return 0;
    case kCmdResetFaults:
    case kCmdResetErrors:
        if (family) _WriteFlag(family == 1 ? kResetFaults : kResetErrors, 1, "Reset faults");
        return 0;
    case kCmdFeedhold:
        _ExecuteFeedhold(m_bFeedholdStatus.load() ? 0 : 1);
        return 1;
    case kCmdWhereAmI:
        m_bWhereAmIOn = !m_bWhereAmIOn;
        m_nLastWhereAmI = 0;
        if (m_bWhereAmIOn && !_SelectThreadForGlobalWhereAmI()) m_bWhereAmIOn = 0;
        return 1;
    case kCmdFaultReport: return _FaultReport();
    case kCmdNew: return _NewInstance();
    case kCmdDelete:
    case kCmdDeleteIndex:
    case kCmdDeleteProgram:
    case kCmdDeleteCamTable: return _DeleteInstance(id);
    default: return CUApp::OnCommand(id) ? 1 : 0;
    }
}

int CUAppKor3::OnUpdateCommand(CCmdUI* ui) {
    if (!ui || !GetUappCurrent() || !GetUappRoot()) return 0;
    const bool online = GetOnlineStatus() == 1;
    switch (ui->m_nID) {
    case kCmdViewFaults:
    case kCmdViewErrors:
    case kCmdResetFaults:
    case kCmdResetErrors:
    case kCmdFeedhold:
    case kCmdWhereAmI:
        // Secure mode refuses the family's commands: they are greyed.
        if (IsModeSecure()) {
            ui->Enable(FALSE);
            ui->SetCheck(0);
            return 1;
        }
        break;
    default: break;
    }
    switch (ui->m_nID) {
    case kCmdViewFaults:
    case kCmdViewErrors: {
        BOOL enable = FALSE;
        IRegistry* registry = GetIRegistry();
        if (online && registry && registry->IsOnline() == S_OK) {
            RegTypeEnum type{};
            registry->GetCurrentRegistryType(type);
            const int t = type;
            RegistryIdType a[5] = {}, b[5] = {};
            auto set = [&](RegistryIdType obj, RegistryIdType x, RegistryIdType y) {
                a[0] = b[0] = obj;
                a[1] = x;
                b[1] = y;
            };
            // The two fault bitmaps of each kind, as the registry data
            // give them (derived: the same items the fault and error
            // calculations read): Fault.DriveFaultsBitmap and
            // KorFaultsBitmap, Xol4Error.RkDriveErrorsBitmap and
            // Xol4ErrorsBitmap, Fault.FaultBitmap1 and FaultBitmap2.
            if (t >= 1 && t <= 9 && t != 7) set(0x5019, 0x2069, 0x2524);
            else if (t == 7 || t == 21 || t == 22) set(0x5068, 0x254F, 0x2550);
            else if (t == 16 || t == 17 || t == 20) set(0x5019, 0x2522, 0x2523);
            if (a[0]) {
                TqlVariant va, vb;
                const int x = registry->GetAttribute(a, ATTR_cvxValue, va) == S_OK ? static_cast<int>(va) : 0;
                const int y = registry->GetAttribute(b, ATTR_cvxValue, vb) == S_OK ? static_cast<int>(vb) : 0;
                enable = x != 0 || y != 0;
            }
        }
        ui->Enable(enable);
        return 1;
    }
    case kCmdResetFaults:
    case kCmdResetErrors: ui->Enable(online && FamilyClass() != 0); return 1;
    case kCmdFeedhold:
        ui->Enable(online);
        ui->SetCheck(m_bFeedholdStatus.load() == 1);
        return 1;
    case kCmdWhereAmI: {
        RevEnum rev = REV_0;
        unsigned short base = 0;
        if (IRegistry* registry = GetIRegistry()) registry->GetInterfaceRev(rev, base);
        // It follows the state word of a program task, which the drive's
        // description data may not hold: then it is greyed, and says so.
        const bool tasks = calcOnlineKor3::DescribesProgramTaskState(GetIRegistry());
        if (!tasks)
            ui->SetReason("the drive's description data tell no program task state to follow; "
                          "the program page's Where Am I shows where its program stands");
        const bool enable = online && rev >= 6 && tasks;
        if (!enable) m_bWhereAmIOn = 0;
        ui->Enable(enable);
        ui->SetCheck(m_bWhereAmIOn == 1);
        return 1;
    }
    case 57634:
    case 57637: ui->Enable(TRUE); return 1;
    default: return CUApp::OnUpdateCommand(ui) ? 1 : 0;
    }
}
