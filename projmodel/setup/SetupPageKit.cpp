#include "projmodel/setup/SetupPageKit.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "trace/tqlTraceDlg.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace setup {

int RegistryType(IRegistry* reg) {
    RegTypeEnum type{};
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

int ModuleRev(IRegistry* reg) {
    RevEnum rev{};
    unsigned short base = 0;
    if (!reg || FAILED(reg->GetInterfaceRev(rev, base))) return 0;
    return static_cast<int>(rev);
}

UINT ChooseDialog(std::initializer_list<DialogRule> rules, int type, int rev, UINT fallback) {
    const uint32_t bit = type >= 0 && type < 32 ? 1u << type : 0u;
    for (const DialogRule& r : rules)
        if ((r.types & bit) && rev >= r.from && rev <= r.to) return r.dialog;
    return fallback;
}

bool HasDialog(const BaseViewManager& page, UINT dialog) {
    CUApp* uapp = page.GetpUApp();
    HINSTANCE module = uapp ? uapp->GetResourceModule() : nullptr;
    return module && module->Find(plat::RT_DIALOG, static_cast<WORD>(dialog)) != nullptr;
}

void ServeButton(UINT control, AttributeIdEnum attribute, const char* tooltip, TqlVariant& value, bool button) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = TqlVariant(button ? 7L : 0L); break;
    case ATTR_HelpString: value = TqlVariant(tooltip ? tooltip : ""); break;
    case ATTR_HelpId: value = TqlVariant(ControlHelpId(control)); break;
    default: value = TqlVariant(0L); break;
    }
}

void OpenHelp(DWORD context, const char* traceFormat) {
    if (traceFormat) tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(512), traceFormat, context, context);
    CProjmodelApp::Get().WinHelp(context, CProjmodelApp::kHelpContext);
}

long ToLong(const TqlVariant& v, long fallback) {
    try {
        return static_cast<long>(v);
    } catch (...) {
        return fallback;
    }
}

namespace {
void Fill(std::initializer_list<RegistryIdType> ids, RegistryIdType out[5]) {
    int i = 0;
    for (RegistryIdType id : ids)
        if (i < 5) out[i++] = id;
    for (; i < 5; ++i) out[i] = 0;
}
}  // namespace

long ValueAt(IRegistry* reg, std::initializer_list<RegistryIdType> ids, long fallback) {
    RegistryIdType a[5];
    Fill(ids, a);
    TqlVariant v;
    if (!reg || FAILED(reg->GetAttribute(a, ATTR_cvxValue, v))) return fallback;
    return ToLong(v, fallback);
}

bool WriteAt(IRegistry* reg, std::initializer_list<RegistryIdType> ids, TqlVariant value, AttributeIdEnum attribute) {
    RegistryIdType a[5];
    Fill(ids, a);
    return reg && SUCCEEDED(reg->SetAttribute(a, attribute, value));
}

bool WriteIfDifferent(IRegistry* reg, std::initializer_list<RegistryIdType> ids, long value) {
    RegistryIdType a[5];
    Fill(ids, a);
    TqlVariant now;
    if (reg && SUCCEEDED(reg->GetAttribute(a, ATTR_cvxValue, now)) && ToLong(now, value + 1) == value) return false;
    return WriteAt(reg, ids, TqlVariant(value));
}

bool LoadFromDrive(IRegistry* reg, std::initializer_list<ReadBack> values, std::string& error, int deadlineMs) {
    if (!reg) {
        error = "There is no connection to the drive.";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    std::vector<TqlVariant> read;
    try {
        for (const ReadBack& v : values) {
            TqlVariant value;
            if (FAILED(reg->ReadDirect(v.from, value, static_cast<OnlineValueStorageEnum>(1), 0))) {
                error = "The drive did not answer the read of its values.";
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error = "The drive took too long to report its values.";
                return false;
            }
            read.push_back(value);
        }
    } catch (...) {
        error = "The connection to the drive was lost.";
        return false;
    }
    size_t i = 0;
    for (const ReadBack& v : values) {
        RegistryIdType to[5];
        std::copy(v.to, v.to + 5, to);
        if (FAILED(reg->SetAttribute(to, ATTR_cvxValue, read[i++]))) {
            error = "A value read from the drive was refused by the project.";
            return false;
        }
    }
    return true;
}

bool LoadFromDriveOrSay(IRegistry* reg, std::initializer_list<ReadBack> values) {
    std::string error;
    if (LoadFromDrive(reg, values, error)) return true;
    plat::MessageBox(error, "Load from Drive", MB_OK | MB_ICONWARNING);
    return false;
}

// ---- the Assignments tab ----

namespace {
AssignmentsCalcObject* PollerOf(const BaseViewManager& page) {
    CUApp* uapp = page.GetpUApp();
    IUAppWiring* wiring = uapp ? uapp->GetWiring() : nullptr;
    return wiring ? wiring->GetAssignmentsCalcObject() : nullptr;
}
}  // namespace

AssignmentsTab::AssignmentsTab(int wiringGroup, std::string prefix, std::string sourceHeading, bool sourceOnly)
    : m_group(wiringGroup), m_prefix(std::move(prefix)), m_sourceHeading(std::move(sourceHeading)),
      m_sourceOnly(sourceOnly) {}

AssignmentsTab::~AssignmentsTab() {
    if (m_sources) m_sources->Release();
    if (m_destinations) m_destinations->Release();
}

int AssignmentsTab::Shown(const BaseViewManager& page) {
    CUApp* uapp = page.GetpUApp();
    return uapp && uapp->GetShowAssignments() ? 1 : 0;
}

int AssignmentsTab::Claim(BaseViewManager& page, UINT controlId) {
    if (controlId != kSplitter && controlId != kDestinationTree && controlId != kSourceTree) return -1;
    IViewkit* control = page.GetControl(controlId);
    if (!control) return 0;
    if (controlId == kSplitter) {
        auto* splitter = QueryControl<ISplitter>(control, IID_ISplitter);
        if (!splitter) return 0;
        if (CUApp* uapp = page.GetpUApp()) splitter->SetContainer(uapp);
        splitter->CreateLeftPane(kDestinationPane);
        splitter->CreateRightPane(kSourcePane);
        if (!m_prefix.empty()) splitter->SetPersistence(m_prefix + "_Splitter");
        splitter->Release();
        return 1;
    }
    return ClaimTree(page, control, controlId == kDestinationTree);
}

int AssignmentsTab::ClaimTree(BaseViewManager& page, IViewkit* control, bool destination) {
    page.SetPublisherToCUApp(control);
    auto* list = QueryControl<ITreeList>(control, IID_ITreeList);
    if (!list) return 0;
    ITreeList*& kept = destination ? m_destinations : m_sources;
    if (kept) kept->Release();
    kept = list;
    CUApp* uapp = page.GetpUApp();
    if (!uapp || control->SetResourceInstance(uapp->GetResourceModule()) != S_OK) return 0;
    list->SetImageList(&uapp->GetStandardImageList());
    list->SetColumns(destination ? std::vector<std::string>{"Destination", "Set From", "Polarity"}
                                 : std::vector<std::string>{"Source", m_sourceHeading, "Polarity"});
    list->SetDragType(0);
    if (!m_prefix.empty() || !destination)
        list->SetPersistence(m_prefix + (destination ? "_Destination_Window" : "_Source_Window"));
    LoadBranch(page, destination);
    return 1;
}

void AssignmentsTab::LoadBranch(BaseViewManager& page, bool destination) {
    ITreeList* list = destination ? m_destinations : m_sources;
    CUApp* uapp = page.GetpUApp();
    auto* wiring = dynamic_cast<ZentarWireing*>(uapp ? uapp->GetWiring() : nullptr);
    if (!list || !wiring) return;
    WireNode* tree = destination ? wiring->GetOutputEvents() : wiring->GetInputEvents();
    WireNode* branch = tree ? tree->FindByNodeType(m_group, 1) : nullptr;
    if (WireNode* first = branch ? branch->FirstChild() : nullptr) list->LoadTree(*first);
}

uint16_t AssignmentsTab::LoadedBits(UINT dialogId) const {
    if (dialogId == kDestinationPane && !m_sourceOnly) return m_destinationBit;
    if (dialogId == kSourcePane) return m_sourceBit;
    if (dialogId == kDialog && !m_sourceOnly) return m_dialogBit;
    return 0;
}

void AssignmentsTab::Connect(BaseViewManager& page) {
    if (!Shown(page)) return;
    if (AssignmentsCalcObject* poller = PollerOf(page)) poller->Connect(m_sources, m_destinations);
}

void AssignmentsTab::SetOnline(BaseViewManager& page, int online) {
    if (!Shown(page)) return;
    if (AssignmentsCalcObject* poller = PollerOf(page)) poller->SetOnlineStatus(online == 1 ? 1 : 0);
}

void AssignmentsTab::Refresh(BaseViewManager& page) {
    for (bool destination : {true, false}) {
        ITreeList* list = destination ? m_destinations : m_sources;
        if (!list) continue;
        list->RemoveAllData();
        LoadBranch(page, destination);
    }
}

void AssignmentsTab::CleanUp(BaseViewManager& page) {
    if (AssignmentsCalcObject* poller = PollerOf(page)) poller->Disconnect();
    if (m_sources) m_sources->Release();
    if (m_destinations) m_destinations->Release();
    m_sources = m_destinations = nullptr;
}

int AssignmentsTab::Size(BaseViewManager& page, UINT dialogId, const RECT& area) {
    UINT control = 0;
    if (dialogId == kDialog && !m_sourceOnly) control = kSplitter;
    else if (dialogId == kDestinationPane && !m_sourceOnly) control = kDestinationTree;
    else if (dialogId == kSourcePane) control = kSourceTree;
    if (!control) return 0;
    if (IViewkit* c = page.GetControl(control)) c->SetWindowPos(0, 0, area.right - area.left, area.bottom - area.top);
    return 1;
}

}  // namespace setup
