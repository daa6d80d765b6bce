/*
 * Runs the project-tree nodes for packed control words and status words, together with their setup
 * pages; one implementation serves both through a PackedWordsKind table. A node binds its bit
 * packer to the registry, reloads it on request, encodes it back and prints the bits. On the page,
 * clicks record a picked variable and a picked block item, the picks decide the Add and Delete
 * flags, and _UpdateControls shows those flags. Edits in the block control return through
 * TreeChanged, which encodes them. The online display stays off until DialogLoaded has collected
 * the full mask of loaded panes.
 */
#include "projmodel/fieldbus/PackedWords.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/FieldbusLayout.h"
#include "projmodel/fieldbus/FieldbusNode.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "registry/VariantInt.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/IControlData.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IPbModule.h"

#include <algorithm>
#include <cstdio>

// The entries are positional, in the member order of PackedWordsKind: after the caption come
// dialog, setup tab, online tab, tree pane and block pane (4299, 4301, 4304, 4302, 4303), so the
// numbers do not run in sequence. Nodes and pages hold a reference to this object, so it has to
// outlive them. The final true puts EnablePackedBits at the head of the printed group.
const PackedWordsKind kControlWordsKind{
    KorBitPack::kControlWords, UAppNodeBase::idControlWords, "Packed Bits Control Words", 4299, 4301, 4304, 4302, 4303,
    "Control Word Setup", 44846, "CONTROLWORD_SPLITTER", 44847, 44848, 44849, 44844, 44850, 41827,
    KorBitPack::kControl,
    "Adjust the number of Control Words from 1 to 4 using the spinner controls.",
    "Click to reload the default Control Word Mapping from the source XML file.  All existing mappings will be lost",
    "Add the selected variable to the selected Control Word bit",
    "Delete the currently selected variable from the Control Word",
    "You are deleting Control words.\nDo you wish to continue?", "Control Word Mapping", true};

// Same member order as the control-word table. With printEnable false the printed group leaves out
// EnablePackedBits, although both pages read that same registry entry as their switch.
const PackedWordsKind kStatusWordsKind{
    KorBitPack::kStatusWords, UAppNodeBase::idStatusWords, "Packed Bits Status Words", 4300, 4306, 4309, 4307, 4308,
    "Status Word Setup", 44853, "STATUSWORD_SPLITTER", 44854, 44855, 44856, 44852, 44851, 41832,
    KorBitPack::kStatus,
    "Adjust the number of Status Words from 1 to 4 using the spinner controls.",
    "Click to reload the default Status Word Mapping from the source XML file.  All existing mappings will be lost",
    "Add the selected variable to the selected Status Word bit",
    "Delete the currently selected variable from the Status Word",
    "You are deleting Status Words.\nDo you wish to continue?", "Status Word Mapping", false};

namespace packed_words {

// Both factories are function-local statics, built on the first call and kept until the program
// ends. The returned pointer is that of the second one, but the call has built both by then.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped control{"UApp3ControlWords", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                               return new UApp3ControlWords(u, v, r);
                                           }};
    static UAppNodeFactory::Scoped status{"UApp3StatusWords", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3StatusWords(u, v, r);
                                          }};
    return &status;
}
// Initialising this pointer at start-up is what runs Register; its value is not read afterwards.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// Fills the five-level registry address of this kind's word count, with zero in the two levels it
// does not use. The page's reads, writes and limits of the count go through this one helper, so
// they refer to the same entry.
void PwCountAddress(const PackedWordsKind& kind, RegistryIdType (&at)[5]) {
    at[0] = KorBitPack::kObject;
    at[1] = kind.wordObject;
    at[2] = KorBitPack::kCvxTableSize;
    at[3] = at[4] = 0;
}

}  // namespace packed_words

using namespace packed_words;

// ---- nodes ----

UApp3PackedWords::UApp3PackedWords(CUApp* uapp, CSoftView* view, HINSTANCE resources, const PackedWordsKind& kind)
    : UAppNodeBase(uapp, view, resources), m_Kind(kind) {
    SetNodeID(kind.node);
    // The page's constructor asks the node for its bit packer through a dynamic_cast to
    // UApp3PackedWords. That succeeds here because the base class and m_Pack are already built
    // when this body runs; creating the page earlier would leave it without a packer.
    SetViewManager(new vmPackedWords(this, view, resources, kind));
    _Initialize();
}

int UApp3PackedWords::_Initialize() {
    fieldbus::SetUpNodeItem(*this, m_Kind.caption, kImage, m_Kind.dialog);
    // Binding loads the pack as well, so the report on the next line already describes what this
    // load left out.
    m_Pack.SetRegistryPointer(_GetRegistryInterface());
    fieldbus::ReportLoad(GetUApp(), m_Kind.caption, m_Pack.GetLoadReport());
    return 1;
}

void UApp3PackedWords::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // Binding a new registry loads the pack already; loading it a second time
    // would find nothing left out and the user would not hear what was.
    IRegistry* reg = _GetRegistryInterface();
    // A changed registry pointer is bound, which loads; the same pointer as before means a plain
    // reload through Initialize. Exchanging the two would either load twice or keep reading the
    // old registry.
    if (m_Pack.GetRegistry() != reg) m_Pack.SetRegistryPointer(reg);
    else m_Pack.Initialize(ok, messages, continueOnFailure);
    if (!m_Pack.GetRegistry()) m_Pack.Initialize(ok, messages, continueOnFailure);  // reports the missing interface
    fieldbus::ReportLoad(GetUApp(), m_Kind.caption, m_Pack.GetLoadReport());
    UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

// Encodes the words of this node's own kind; the other kind belongs to the other node, which has a
// packer of its own.
void UApp3PackedWords::SendToRegistry(int&, std::string&, int) { Encode(); }

void UApp3PackedWords::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // The pack is filled before the base class rebuilds the node, and the load reports its result
    // through the same ok and messages.
    LoadFromRegistry(ok, messages, continueOnFailure);
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
}

void UApp3PackedWords::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    IRegistry* reg = _GetRegistryInterface();
    if (job && uapp && reg && (uapp->GetPrintOptions() & kPrintBit)) {
        // vars is borrowed from held, so held has to stay in scope until the last bit is printed.
        // It may be null, which the bit loop checks.
        const fieldbus::ProjectVariables held(reg);
        IKor3Variables* vars = held.get();
        job->AddLineAtCP(" ", 50, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 350};
        // No count is passed to PrintGroup, so the row with -1 has to stay last as the end mark.
        // The first two rows take columns 1 and 2 for control words and -2 for status words, which
        // keeps the enable line out of the latter's printout.
        const tagPrintColumn rows[] = {
            {static_cast<short>(m_Kind.printEnable ? 1 : -2), nullptr, {KorBitPack::kObject, kEnablePackedBits, 0, 0, 0}, ATTR_Title, 1},
            {static_cast<short>(m_Kind.printEnable ? 2 : -2), nullptr, {KorBitPack::kObject, kEnablePackedBits, 0, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {KorBitPack::kObject, m_Kind.wordObject, KorBitPack::kCvxTableSize, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {KorBitPack::kObject, m_Kind.wordObject, KorBitPack::kCvxTableSize, 0, 0}, ATTR_cvxValue, 0},
            {-1, nullptr, {}, ATTR_cvxValue, 0},
        };
        PrintGroup(job, rows, 0);
        LOGFONT big{};
        big.lfHeight = 20;
        job->AddLineAtCP(" ", 50, &big);
        char text[300];
        for (const tagModuleBlock& block : Words()) {
            job->AddLineAtCP(m_Kind.printHeading, 75, nullptr);
            int w = 0;
            // Entry 0 of the block is skipped, so the printed number is one less than the index:
            // with wordCount 2, entries 1 and 2 print as "Word 0" and "Word 1". The second
            // condition keeps i below the last slot of the array. Since w advances in the loop
            // header, a skipped entry still uses up its number and later words keep theirs.
            for (int i = 1; i <= block.wordCount && i + 1 < tagModuleBlock::kEntries; ++i, ++w) {
                const ModuleWord& word = block.words[static_cast<size_t>(i)];
                if (word.type != kModWordBits) continue;
                std::snprintf(text, sizeof text, "Word %d", w);
                job->AddLineAtCP(text, 100, nullptr);
                for (int b = 0; b < 16; ++b) {
                    const ModuleBit& bit = word.bits[static_cast<size_t>(b)];
                    TqlVariant user;
                    // A bit prints its user address only if it has a handle and the lookup
                    // succeeds; a zero handle, a missing variables interface and a failed lookup
                    // come out alike as "Empty".
                    if (bit.handle && vars && SUCCEEDED(vars->GetVarHandleAttribute(bit.handle, ATTR_cvxUserAddr, user)))
                        std::snprintf(text, sizeof text, "Bit %d - %s", b, user.GetText().c_str());
                    else std::snprintf(text, sizeof text, "Bit %d - Empty", b);
                    job->AddLineAtCP(text, 125, nullptr);
                }
            }
        }
    }
    // The base class prints whether or not this node's own section was selected.
    UAppNodeBase::Print(job);
}

// ---- the page ----

vmPackedWords::vmPackedWords(UAppNodeBase* node, CSoftView* view, HINSTANCE resources, const PackedWordsKind& kind)
    : BaseViewManager(kind.dialog, node, view, resources), m_Kind(kind), m_DragTree("ProgLevel", BitPackVariables) {
    // Any kind other than status words gets the control-word view. The view is created before
    // BindOnlineView, which uses it without a null check, and it starts offline.
    if (kind.packKind == KorBitPack::kStatusWords) m_pOnlineView = std::make_unique<StatusWordConnectionCalcObject>();
    else m_pOnlineView = std::make_unique<ControlWordConnectionCalcObject>();
    BindOnlineView();
    m_pOnlineView->Invoke();
    m_pOnlineView->SetOnline(FALSE);
}

vmPackedWords::~vmPackedWords() {
    // Inside a destructor a virtual call reaches this class's own version, so the cleanup here
    // does not depend on a derived class. m_pOnlineView still exists at this point because members
    // are destroyed after the body.
    _CleanUpNode();
    m_pOnlineView->SwitchOnline(FALSE, nullptr);
}

// Repeated when the main dialog loads and at each completed status change, so the view follows the
// node's present registry. The packer is passed by address, not copied; without a matching node
// the earlier one stays set.
void vmPackedWords::BindOnlineView() {
    m_pOnlineView->SetRegistry(_GetRegistryInterface());
    if (UApp3PackedWords* node = Node()) m_pOnlineView->SetBitPack(&node->GetBitPack());
}

UApp3PackedWords* vmPackedWords::Node() const { return dynamic_cast<UApp3PackedWords*>(m_pNode); }

// Returns 0 when there is no registry or the read fails, so callers cannot tell a failure from a
// stored zero.
int vmPackedWords::StoredCount() const {
    RegistryIdType at[5];
    PwCountAddress(m_Kind, at);
    TqlVariant v;
    IRegistry* reg = _GetRegistryInterface();
    return reg && SUCCEEDED(reg->GetAttribute(at, ATTR_cvxValue, v)) ? fieldbus::IntOf(v) : 0;
}

// The checks run from cheapest to most intrusive: no registry, online, unchanged count, then the
// question for a reduction. An unchanged count returns 1 without writing or marking the project
// modified. Refusals after the registry check put the stored count back into the spinner, because
// the control may already show the new number.
int vmPackedWords::ChangeCount(int words) {
    CUApp* uapp = GetpUApp();
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return 0;
    auto showOld = [this] {
        if (IViewkit* c = GetControl(m_Kind.spinner)) SetPublisherToCUApp(c, ATTR_cvxValue);
    };
    if (uapp && uapp->GetOnlineStatus() == 1) {
        plat::MessageBox("You can not change the number of instances while online", "", MB_OK);
        showOld();
        return 0;
    }
    const int current = StoredCount();
    if (words == current) return 1;
    if (words < current) {
        // With a clock at 100, confirming 4 to 3 sets the quiet time to 105. A step from 3 to 2 at
        // 103 then passes without a question and moves the limit to 108, so a run of quick steps
        // is asked about once. At 108 the question returns.
        if (Now() >= m_quietUntil &&
            plat::MessageBox(m_Kind.reduceQuestion, "", MB_YESNO | MB_ICONWARNING) != IDYES) {
            showOld();
            return 0;
        }
        m_quietUntil = Now() + kQuietSeconds;
    }
    RegistryIdType at[5];
    PwCountAddress(m_Kind, at);
    TqlVariant value(words);
    if (FAILED(reg->SetAttribute(at, ATTR_cvxValue, value))) {
        showOld();
        return 0;
    }
    if (UApp3PackedWords* node = Node()) {
        int ok = 1;
        std::string messages;
        // The count has to be in the registry before this reload, since the pack takes its word
        // list from there. The block control is handed the new list afterwards; otherwise it would
        // go on showing the list from before the change.
        node->LoadFromRegistry(ok, messages, 1);
        if (m_pBlock) m_pBlock->SetModuleList(node->Words(), m_Kind.packKind == KorBitPack::kControlWords ? 1 : 0);
        node->SetModified();
    }
    // The picked item belonged to the old list, so it is dropped along with both button flags. The
    // picked variable is kept, and a new click in the block can enable Add again.
    m_nPickedNode = 0;
    m_bAdd = m_bDelete = false;
    m_nWords = words;
    _UpdateControls();
    return 1;
}


void vmPackedWords::RefreshView() { m_DragTree.Load(GetpUApp()); }

TqlNode<>* vmPackedWords::DragTreeTop() const { return m_DragTree.Top(); }

// Add needs a picked variable, a picked block item and the control's consent. The result is
// compared with S_OK itself, so S_FALSE also counts as a refusal. Callers follow with
// _UpdateControls, which does the actual enabling.
void vmPackedWords::UpdateAddFlag() {
    // A variable the block control would refuse (already on a bit, not a
    // Boolean) leaves the button off: that drop would change nothing.
    m_bAdd = m_nPickedHandle && m_pBlock && m_nPickedNode && m_pBlock->TestHandle(m_nPickedHandle) == S_OK;
}

// Does what a click on a variable in the tree does, with the handle given directly; zero clears
// the pick and turns Add off.
void vmPackedWords::PickVariable(int handle) {
    m_nPickedHandle = handle;
    UpdateAddFlag();
    _UpdateControls();
}

BOOL vmPackedWords::IsButtonEnabled(UINT id) const { return fieldbus::IsEnabled(GetControl(id)); }

// A missing registry or a failed read counts as packing switched off, which hides the tab, the
// spinner and its title. The enable control is not in that list, so the user can still switch
// packing on.
int vmPackedWords::_UpdateControls() {
    const RegistryIdType at[5] = {KorBitPack::kObject, UApp3PackedWords::kEnablePackedBits, 0, 0, 0};
    TqlVariant v;
    IRegistry* reg = _GetRegistryInterface();
    const BOOL enabled = reg && SUCCEEDED(reg->GetAttribute(at, ATTR_cvxValue, v)) && fieldbus::IntOf(v) != 0 ? TRUE : FALSE;
    for (UINT id : {kTab, m_Kind.spinnerTitle, m_Kind.spinner}) ShowControl(id, enabled);
    ShowControl(kReload, FALSE);
    EnableControl(kAdd, m_bAdd);
    EnableControl(kDelete, m_bDelete);
    return 1;
}

// Sets up one control by its id and returns 1 when the id is known, 0 when it is not or the
// control does not exist. Interfaces obtained for a moment are released here; those kept in
// members are released when replaced or in _CleanUpNode.
int vmPackedWords::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    HINSTANCE module = uapp ? uapp->GetResourceModule() : m_hResources;
    if (id == kEnable || id == m_Kind.spinnerTitle) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (id == kTab) {
        m_nPickedHandle = 0;
        m_nPickedNode = 0;
        // The mask is cleared before the dialogs are loaded. Clearing it afterwards could wipe out
        // bits that DialogLoaded sets for them, and the page would not become complete.
        m_nLoaded = 0;
        if (auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            control->ShowWindow(FALSE);
            if (uapp) tab->SetContainer(uapp);
            // ChangeOnlineStatus addresses the tabs by position, 0 for setup and 1 for online
            // status, so the order of these two calls matters.
            tab->LoadDialog(m_Kind.setupTab, m_Kind.setupCaption, 0);
            tab->LoadDialog(m_Kind.onlineTab, "Online Status", 0);
            control->ShowWindow(TRUE);
            tab->Release();
        }
        return 1;
    }
    if (id == m_Kind.spinner) {
        RegistryIdType at[5];
        PwCountAddress(m_Kind, at);
        TqlVariant lo, hi;
        IRegistry* reg = _GetRegistryInterface();
        // The range 1 to 4 applies where the registry gives no limits. The loop also stops after
        // 64 entries: limits of 0 and 1000 would fill in 0 to 63.
        int low = 1, high = 4;
        if (reg && SUCCEEDED(reg->GetAttribute(at, ATTR_Min, lo))) low = fieldbus::IntOf(lo);
        if (reg && SUCCEEDED(reg->GetAttribute(at, ATTR_Max, hi))) high = fieldbus::IntOf(hi);
        if (auto* data = fieldbus::QueryControl<IControlData>(control, IID_IControlData)) {
            for (int n = low; n <= high && n - low < 64; ++n) data->AddString(std::to_string(n), static_cast<WORD>(n));
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (id == kReload) return 1;
    if (id == m_Kind.splitter) {
        fieldbus::SetUpSplitter(control, uapp, m_Kind.treePane, m_Kind.blockPane, m_Kind.splitterName);
        return 1;
    }
    if (id == m_Kind.variablesTree) {
        SetPublisherToCUApp(control);
        m_DragTree.Take(control, module, uapp);
        return 1;
    }
    if (id == m_Kind.blockControl) {
        SetPublisherToCUApp(control);
        // The reference from an earlier mapping is given back before the pointer is overwritten.
        // If the control lacks the interface m_pBlock becomes null, which its other users test
        // for.
        if (m_pBlock) m_pBlock->Release();
        m_pBlock = fieldbus::QueryControl<IPbModule>(control, IID_IPbModule);
        if (!m_pBlock) return 1;
        control->SetResourceInstance(module);
        m_pBlock->SetTreeContext(0);
        m_pBlock->SetRegistry(_GetRegistryInterface());
        if (UApp3PackedWords* node = Node())
            m_pBlock->SetModuleList(node->Words(), m_Kind.packKind == KorBitPack::kControlWords ? 1 : 0);
        return 1;
    }
    if (id == m_Kind.onlineTree) {
        SetPublisherToCUApp(control);
        if (m_pOnline) m_pOnline->Release();
        m_pOnline = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        control->SetResourceInstance(module);
        return 1;
    }
    if (id == kAdd || id == kDelete) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // Nothing is picked yet, so the buttons start disabled and wait for _UpdateControls.
        EnableControl(id, FALSE);
        return 1;
    }
    return 0;
}

int vmPackedWords::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kEnable) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    if (id == m_Kind.spinner) {
        if (attribute == ATTR_HelpString) value = m_Kind.spinnerHelp;
        else if (attribute == ATTR_cvxValue) {
            // The count is read from the registry on each request, so after a refused change the
            // spinner gets the stored number back.
            m_nWords = StoredCount();
            value = m_nWords;
        } else value = 0;
        return 1;
    }
    if (id == kReload) {
        if (attribute == ATTR_HelpString) value = m_Kind.reloadHelp;
        else value = 0;
        return 1;
    }
    if (id == m_Kind.spinnerTitle) {
        RegistryIdType at[5];
        PwCountAddress(m_Kind, at);
        IRegistry* reg = _GetRegistryInterface();
        if (attribute == ATTR_HelpString || attribute == ATTR_HelpId || attribute == ATTR_cvxValue) {
            // A request for the control's value is answered with the registry entry's title,
            // because this control is the label beside the spinner and not the number.
            if (!reg || FAILED(reg->GetAttribute(at, attribute == ATTR_cvxValue ? ATTR_Title : attribute, value))) value = 0;
        } else value = 0;
        return 1;
    }
    if (id == kAdd || id == kDelete) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = 7; return 1;
        case ATTR_HelpString: value = id == kAdd ? m_Kind.addHelp : m_Kind.deleteHelp; return 1;
        case ATTR_cvxValue: value = 0; return 1;
        // The help id is the control id on top of 0x50000: Add, 44865 or 0xAF41, gives 0x5AF41.
        case ATTR_HelpId: value = static_cast<int>(0x50000 + id); return 1;
        default: return 0;
        }
    }
    return 0;
}

int vmPackedWords::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kEnable) {
        // The write comes first because _UpdateControls reads the switch back from the registry to
        // decide what to show.
        const int r = _SetAttribute(id, attribute, value);
        if (m_pNode) m_pNode->SetModified();
        RefreshControl(kEnable);
        _UpdateControls();
        return r;
    }
    if (id == m_Kind.spinner) return attribute == ATTR_cvxValue ? ChangeCount(fieldbus::IntOf(value)) : 1;
    if (id == m_Kind.spinnerTitle) {
        _UpdateControls();
        return 1;
    }
    if (attribute != ATTR_cvxValue) return 1;
    // The flag is tested again here, so a press that arrives while the button should be off
    // changes nothing. After adding, the block item is forgotten and another click in the block is
    // needed before the next Add.
    if (id == kAdd && m_pBlock && m_bAdd) {
        m_pBlock->AddHandle(m_nPickedHandle);
        m_nPickedNode = 0;
        m_bAdd = false;
        _UpdateControls();
    } else if (id == kDelete && m_pBlock && m_bDelete) {
        m_pBlock->DeleteAssignment();
        m_nPickedNode = 0;
        m_bDelete = false;
        _UpdateControls();
    }
    return 1;
}

// Called for a change inside the block control; encoding at once keeps the registry in step, so a
// later reload by ChangeCount finds the edits there.
int vmPackedWords::TreeChanged(UINT id, DWORD) {
    if (id != m_Kind.blockControl) return 0;
    if (UApp3PackedWords* node = Node()) {
        node->Encode();
        node->SetModified();
    }
    return 1;
}

int vmPackedWords::LeftClick(UINT id, DWORD item) {
    if (id == m_Kind.variablesTree) {
        auto* leaf = dynamic_cast<DragDataNode*>(CoSvcTreeCtrl::FindNode(item));
        // Only a leaf of drag type 1 supplies a handle. A click on a folder or another kind of
        // item gives 0 and so turns Add off.
        m_nPickedHandle = leaf && leaf->GetDragType() == 1 ? leaf->GetVarHandle() : 0;
    } else if (id == m_Kind.blockControl) {
        m_nPickedNode = item;
        m_bDelete = item != 0;
    }
    UpdateAddFlag();
    _UpdateControls();
    return 1;
}

int vmPackedWords::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_Kind.setupTab) m_nLoaded |= 1;
    else if (dialogId == m_Kind.treePane) m_nLoaded |= 2;
    else if (dialogId == m_Kind.blockPane) m_nLoaded |= 4;
    // This bit is set by whichever dialog loads, so it returns even after the tab setup has
    // cleared the mask. Setup tab, tree pane and block pane give 1 + 2 + 4, and with 8 the sum is
    // kComplete, 15.
    m_nLoaded |= 8;
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        BindOnlineView();
        m_pOnlineView->Invoke();
        _UpdateControls();
    }
    // Tried again after each later pane, since the status can take effect only once the last one
    // is in.
    if (m_bDialogLoaded) ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
    return 1;
}

int vmPackedWords::ChangeOnlineStatus(UINT online) {
    if (m_nLoaded != kComplete || !m_bDialogLoaded) {
        m_pOnlineView->SwitchOnline(FALSE, nullptr);
        return 0;
    }
    // Online means exactly 1; other status values are handled as offline.
    const BOOL on = online == 1 ? TRUE : FALSE;
    BindOnlineView();
    // The words are read and shown only online; going offline leaves the
    // tree before the reading stops.
    m_pOnlineView->SwitchOnline(on, on ? m_pOnline : nullptr);
    _UpdateControls();
    if (auto* tab = fieldbus::QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        tab->ShowLogicalPage(1, on);
        tab->EnableLogicalPage(1, on);
        // The online page has just been hidden, so the setup page is brought to the front in its
        // place.
        if (!on) tab->SelectLogicalPage(0);
        tab->Release();
    }
    EnableControl(m_Kind.spinner, !on);
    EnableControl(kReload, !on);
    if (!on) {
        m_DragTree.Invalidate();
        RefreshView();
    }
    return 1;
}

// The online view lets go of its tree before that tree is released. The destructor calls this too,
// so it may run a second time; clearing m_pBlock keeps its reference from being released twice.
int vmPackedWords::_CleanUpNode() {
    if (m_pOnlineView) m_pOnlineView->SwitchOnline(FALSE, nullptr);
    m_nLoaded = 0;
    m_bDialogLoaded = 0;
    fieldbus::ReleaseLists({m_DragTree.List(), &m_pOnline});
    if (m_pBlock) m_pBlock->Release();
    m_pBlock = nullptr;
    m_nPickedHandle = 0;
    m_nPickedNode = 0;
    m_bAdd = m_bDelete = false;
    return 1;
}

int vmPackedWords::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    auto fill = [&](UINT id) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, w, h);
    };
    constexpr int m = fieldbus::kPageMargin;
    if (dialogId == m_Kind.dialog) {
        fieldbus::StretchFromPlace(GetControl(kTab), m_pSoftView, w, h, m, m);
    } else if (dialogId == m_Kind.setupTab) {
        fill(m_Kind.splitter);
    } else if (dialogId == m_Kind.treePane) {
        fill(m_Kind.variablesTree);
    } else if (dialogId == m_Kind.onlineTab) {
        fill(m_Kind.onlineTree);
    } else if (dialogId == m_Kind.blockPane) {
        // The size 70 by 24 stands in if there is no Add button, and the minimums of 40 and 18
        // guard against an empty client rectangle. In a pane 400 wide with 70 by 24 buttons, Add
        // sits at y 10, Delete at y 44, and the block control gets the remaining 320.
        RECT b{0, 0, 70, 24};
        if (IViewkit* c = GetControl(kAdd)) c->GetClientRect(&b);
        const int bw = std::max(40, static_cast<int>(b.right - b.left)), bh = std::max(18, static_cast<int>(b.bottom - b.top));
        const int left = std::max(0, w - m - bw);
        if (IViewkit* c = GetControl(kAdd)) c->SetWindowPos(left, 10, bw, bh);
        if (IViewkit* c = GetControl(kDelete)) c->SetWindowPos(left, 10 + bh + 10, bw, bh);
        if (IViewkit* c = GetControl(m_Kind.blockControl)) c->SetWindowPos(0, 0, std::max(0, w - bw - 10), h);
    }
    return 1;
}
