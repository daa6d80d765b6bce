/*
 * Supplies the setup pages with registry access, dialog selection, help and button answers,
 * transfer of drive values into the project, and the Assignments tab. Registry helpers take a
 * short id list, which Fill pads to the five-part address the registry calls use, and they turn a
 * missing registry or failed call into a fallback or false. LoadFromDrive works in two passes,
 * reading everything before storing anything. AssignmentsTab delegates the tree work to
 * WiringLists and itself decides which dialogs, controls and mask bits belong to the tab.
 */
#include "projmodel/setup/SetupPageKit.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "projmodel/io/WiringLists.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace setup {

// The failure value 0 lies outside the module, option and Vyx-P groups, so each of those tests is
// false for it.
int RegistryType(IRegistry* reg) {
    RegTypeEnum type{};
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

// A failed query looks like revision 0, so a revision table treats it as older than any range
// starting at 1 or more.
int ModuleRev(IRegistry* reg) {
    RevEnum rev{};
    unsigned short base = 0;
    if (!reg || FAILED(reg->GetInterfaceRev(rev, base))) return 0;
    return static_cast<int>(rev);
}

UINT ChooseDialog(std::initializer_list<DialogRule> rules, int type, int rev, UINT fallback) {
    // Shifting by 32 or more, or by a negative count, is undefined, so such a type gets no bit and
    // takes the fallback even past a kAnyType row. Type 16 gives 0x10000, which matches Types({16,
    // 17, 20}) = 0x130000.
    const uint32_t bit = type >= 0 && type < 32 ? 1u << type : 0u;
    for (const DialogRule& r : rules)
        if ((r.types & bit) && rev >= r.from && rev <= r.to) return r.dialog;
    return fallback;
}

// Also false without a user application or resource module, so callers need no null checks of
// their own.
bool HasDialog(const BaseViewManager& page, UINT dialog) {
    CUApp* uapp = page.GetpUApp();
    HINSTANCE module = uapp ? uapp->GetResourceModule() : nullptr;
    return module && module->Find(plat::RT_DIALOG, static_cast<WORD>(dialog)) != nullptr;
}

// Each path assigns value, so nothing the caller left in it survives. Control 40000 answers help
// id 0x50000 + 40000 = 367680.
void ServeButton(UINT control, AttributeIdEnum attribute, const char* tooltip, TqlVariant& value, bool button) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = TqlVariant(button ? 7L : 0L); break;
    case ATTR_HelpString: value = TqlVariant(tooltip ? tooltip : ""); break;
    case ATTR_HelpId: value = TqlVariant(ControlHelpId(control)); break;
    default: value = TqlVariant(0L); break;
    }
}

void OpenHelp(DWORD context, const char* traceFormat) {
    // The context is passed twice, so a trace format may use up to two conversions for it.
    if (traceFormat) tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(512), traceFormat, context, context);
    CProjmodelApp::Get().WinHelp(context, CProjmodelApp::kHelpContext);
}

namespace {
// {20662, 8650} becomes {20662, 8650, 0, 0, 0}; ids after the fifth are dropped.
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
    // The fallback value + 1 makes a non-numeric value compare as different: for 5 it yields 6, so
    // the write goes ahead. A failed read also leads to a write. False therefore means either
    // already equal or not accepted.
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
            // Checked after each read returns, so the deadline does not interrupt a read in
            // progress; it discards a late answer and stops before the next. The writes below are
            // not timed.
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
    // The second pass walks the list in the same order, so read[i] belongs to the i-th entry. A
    // refused write ends the pass, with the entries before it already stored.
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

AssignmentsTab::AssignmentsTab(BaseViewManager& page, int wiringGroup, const std::string& prefix,
                               const std::string& sourceHeading, bool sourceOnly)
    : m_page(page),
      m_lists(std::make_unique<io::WiringLists>(page, wiringGroup, prefix,
                                                std::vector<std::string>{"Destination", "Set From", "Polarity"},
                                                std::vector<std::string>{"Source", sourceHeading, "Polarity"})),
      m_sourceOnly(sourceOnly) {}

AssignmentsTab::~AssignmentsTab() = default;

// A source-only tab uses the source pane directly as its dialog, with no splitter around it.
UINT AssignmentsTab::TabDialog() const {
    return m_sourceOnly ? io::WiringLists::kSourcePane : io::WiringLists::kTabDialog;
}

int AssignmentsTab::Shown(const BaseViewManager& page) {
    CUApp* uapp = page.GetpUApp();
    return uapp && uapp->GetShowAssignments() ? 1 : 0;
}

// The caller must tell -1 (not the tab's control, map it elsewhere) from 0, which also covers a
// tab control the page cannot find.
int AssignmentsTab::Claim(UINT controlId) {
    if (controlId != io::WiringLists::kSplitter && controlId != io::WiringLists::kDestinationList &&
        controlId != io::WiringLists::kSourceList)
        return -1;
    IViewkit* control = m_page.GetControl(controlId);
    return control ? m_lists->Bind(controlId, control) : 0;
}

// Must agree with AllBits, or the page's mask could never complete. With the default bits the full
// tab adds up to 1 + 2 + 4 = 7, and a source-only tab to 2.
uint16_t AssignmentsTab::LoadedBits(UINT dialogId) const {
    if (dialogId == io::WiringLists::kDestinationPane && !m_sourceOnly) return m_destinationBit;
    if (dialogId == io::WiringLists::kSourcePane) return m_sourceBit;
    if (dialogId == io::WiringLists::kTabDialog && !m_sourceOnly) return m_dialogBit;
    return 0;
}

void AssignmentsTab::SetBranchFinder(std::function<WireNode*(WireNode* head, bool destination)> finder) {
    m_lists->SetBranchFinder(std::move(finder));
}

void AssignmentsTab::Connect() {
    if (Shown(m_page)) m_lists->Connect();
}

void AssignmentsTab::SetOnline(int online) {
    // Any status other than 1 is passed on as offline.
    if (Shown(m_page)) m_lists->SetOnline(online == 1 ? 1 : 0);
}

void AssignmentsTab::Refresh() { m_lists->Load(true); }

void AssignmentsTab::CleanUp() { m_lists->Release(); }

// A negative answer from the lists means the dialog was not sized, and becomes 0.
int AssignmentsTab::Size(UINT dialogId, const RECT& area) {
    if (m_sourceOnly && dialogId != io::WiringLists::kSourcePane) return 0;
    return m_lists->Size(dialogId, area) >= 0 ? 1 : 0;
}

}  // namespace setup
