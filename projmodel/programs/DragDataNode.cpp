#include "projmodel/programs/DragDataNode.h"

#include "corelib/CProgressBar.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/UApp3Ethernet.h"
#include "projmodel/fieldbus/UApp3EthernetEmail.h"
#include "projmodel/fieldbus/UApp3MbSlaves.h"
#include "projmodel/motion/CaptureQueueProfile.h"
#include "projmodel/ZentarVariables.h"

#include "platform/atomicfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

ZentarVariables* DictionaryOf(BaseViewManager* viewManager) {
    CUApp* app = viewManager ? viewManager->GetpUApp() : nullptr;
    auto* kor3 = dynamic_cast<CUAppKor3*>(app);
    return kor3 ? &kor3->GetVariables() : nullptr;
}

bool IsHelpId(int id) { return id != -1 && id != 0; }

constexpr short kDepth = 5;  // ids of a registry address

// The project tree shows a node of the class: the page that adds them.
template <typename Page>
bool Shows(UAppNodeBase* node) {
    return dynamic_cast<Page*>(node) != nullptr;
}
bool NoPage(UAppNodeBase*) { return false; }

// Derived: the objects of which a project gets instances only from the
// device, unless the project shows the page named beside one, which adds
// them. The entries of the device's fault, error and trip logs and the
// faults and errors it raises are its own records; real-time and cyclic
// programs, the drive's analog output channels and the lines of the drive
// and of the option module come with an Upload only (a new project holds
// none); e-mails and explicit messages are added on the Ethernet pages,
// Modbus slaves on the Modbus master's page and profiles on the profiles
// page, where the kind has them. Their words are offered while the project
// holds such an instance, so that what a picker inserts names one.
struct AddedOnlyBy {
    RegistryIdType object;
    RegistryIdType member;             // the object's numbered member; 0: its own instances
    bool (*addingPage)(UAppNodeBase*);  // a node whose page adds them
};
constexpr AddedOnlyBy kAddedOnlyBy[] = {
    {0x5014 /* FaultLog */, 0, NoPage},
    {0x5091 /* DriveFaultLog */, 0, NoPage},
    {0x506A /* ErrorLog */, 0, NoPage},
    {0x5067 /* TripLog */, 0, NoPage},
    {0x5068 /* Xol4Error */, 0, NoPage},
    {0x5019 /* Fault */, 0, NoPage},
    {0x50B8 /* RealTimeProgram */, 0, NoPage},
    {0x50BA /* CyclicProgram */, 0, NoPage},
    {0x501C /* DriveAnalogOutput */, 0, NoPage},
    {0x5041 /* RkConnect */, 0x5155 /* RkIO */, NoPage},
    {0x5041 /* RkConnect */, 0x5156 /* RkInput */, NoPage},
    {0x5046 /* VrzConnect */, 0x515E /* VrzInput */, NoPage},
    {0x506F /* Ethernet */, 0x5167 /* EthernetEmail */, Shows<UApp3EthernetEmail>},
    {0x506F /* Ethernet */, 0x5168 /* EthernetExplicit */, Shows<UApp3Ethernet>},
    {0x51F4 /* MbMaster */, 0, Shows<UApp3MbSlaves>},
    {0x502C /* Profile */, 0, Shows<UApp3Profiles>},
};

bool AnyNode(UAppNodeBase* node, bool (*is)(UAppNodeBase*)) {
    for (TqlNode<>* n = node; n; n = n->GetNext()) {
        if (auto* u = dynamic_cast<UAppNodeBase*>(n); u && is(u)) return true;
        if (auto* child = dynamic_cast<UAppNodeBase*>(n->GetChild() ? n->GetChild()->FindHead() : nullptr))
            if (AnyNode(child, is)) return true;
    }
    return false;
}

bool IsPlaceholder(RegistryIdType id) { return (id & 0x8000) && (id & 0xFF) == 0xFF; }

// The project can add no instance of what the address's value fields name:
// an object of the table above whose page the project does not show, or an
// instance within an instance (a jog's select lines), which no page adds.
bool NoPageAdds(ZentarVariables& dictionary, const RegistryIdType (&address)[kDepth]) {
    int placeholders = 0;
    for (RegistryIdType id : address) placeholders += IsPlaceholder(id) ? 1 : 0;
    if (placeholders > 1) return true;
    auto* app = dynamic_cast<CUAppKor3*>(dictionary.GetApp());
    UAppNodeBase* root = app ? app->GetUappRoot() : nullptr;
    for (const AddedOnlyBy& o : kAddedOnlyBy)
        if (address[0] == o.object && (o.member == 0 || address[1] == o.member))
            return !root || !AnyNode(root, o.addingPage);
    return false;
}

// The project holds some instance in which the address, with its value
// fields, names a variable (for an instance within an instance, both).
bool HoldsAnInstance(IRegistry& registry, const RegistryIdType (&address)[kDepth], int depth = 0) {
    for (unsigned short n = 0; n < 0xFF; ++n) {
        RegistryIdType instance[kDepth] = {};
        const HRESULT hr = registry.ConvertInstance(address, instance, n);
        if (hr == E_FAIL) return false;  // no value field left
        if (hr == S_OK) return true;
        if (depth > 0) continue;
        // A field within the instance: the instance must exist first.
        int field = 0;
        while (field < kDepth && !IsPlaceholder(instance[field])) ++field;
        if (field == kDepth) continue;
        RegistryIdType stem[kDepth] = {};
        std::copy(address, address + field, stem);
        RegistryIdType held[kDepth] = {};
        if (registry.ConvertInstance(stem, held, n) == S_OK && HoldsAnInstance(registry, instance, depth + 1))
            return true;
    }
    return false;
}

bool HoldsAnInstance(ZentarVariables& dictionary, const RegistryIdType (&address)[kDepth]) {
    IRegistry* registry = dictionary.GetApp() ? dictionary.GetApp()->GetIRegistry() : nullptr;
    return registry && HoldsAnInstance(*registry, address);
}

}  // namespace

DragDataNode::DragDataNode() : m_UserLevel(TqlWinRegistry().GetAppliedUserLevel("ProgLevel")) {}

DragDataNode::DragDataNode(BaseViewManager* viewManager, EnumUserLevel level, EnumUserLevelGroup group,
                           EnumFilterDragDataNode filter)
    : m_pViewManager(viewManager),
      m_pDictionary(DictionaryOf(viewManager)),
      m_UserLevel(level),
      m_UserLevelGroup(group),
      m_Filter(filter) {}

DragDataNode& DragDataNode::operator=(const DragDataNode& other) {
    if (&other == this) return *this;
    m_pViewManager = other.m_pViewManager;
    m_pDictionary = other.m_pDictionary;
    m_UserLevel = other.m_UserLevel;
    m_UserLevelGroup = other.m_UserLevelGroup;
    m_Filter = other.m_Filter;
    m_nTreeLevel = other.m_nTreeLevel;
    m_DragType = other.m_DragType;
    m_nStringIndex = other.m_nStringIndex;
    m_nHelpId = other.m_nHelpId;
    m_nVarHandle = other.m_nVarHandle;
    m_bPruneMe = other.m_bPruneMe;
    m_nParmSize = other.m_nParmSize;
    m_pProgressBar = other.m_pProgressBar;
    return *this;
}

void DragDataNode::SetViewManager(BaseViewManager* viewManager) {
    m_pViewManager = viewManager;
    m_pDictionary = DictionaryOf(viewManager);
}

TqlRes<std::string>& DragDataNode::Column0() {
    if (GetSize() < 1) SetSize(1);
    return ElementAt(0);
}

DragDataNode* DragDataNode::NewSibling() const {
    auto* node = new DragDataNode(nullptr, m_UserLevel, m_UserLevelGroup, m_Filter);
    node->m_pViewManager = m_pViewManager;
    node->m_pDictionary = m_pDictionary;
    return node;
}

// ---- building ----

DragDataNode* DragDataNode::CreateRoot(BaseViewManager* viewManager, EnumUserLevel level, EnumUserLevelGroup group,
                                       const tagTreeItem* table, EnumFilterDragDataNode filter) {
    m_pViewManager = viewManager;
    return CreateRoot(DictionaryOf(viewManager), level, group, table, filter);
}

DragDataNode* DragDataNode::CreateRoot(ZentarVariables* dictionary, EnumUserLevel level, EnumUserLevelGroup group,
                                       const tagTreeItem* table, EnumFilterDragDataNode filter) {
    m_Filter = filter;
    if (m_pProgressBar && table) {
        int rows = 0;
        while (table[rows].label) ++rows;
        m_pProgressBar->SetRange(0, rows, 1);
    }
    if (!table || !table[0].label) return nullptr;
    m_pDictionary = dictionary;
    m_bProgramText = m_bProgramText || table == ProgramTreeItems || table == ProgramTreeItemsSystem;
    m_UserLevel = level;
    m_UserLevelGroup = group;
    // The registry enumerates only what the level shows.
    if (m_pDictionary) m_pDictionary->SetXolAdvSysMode(level, group);
    _LoadTreeItemData(&table[0]);
    m_bPruneMe = FALSE;
    DragDataNode* last = this;
    for (const tagTreeItem* row = &table[1]; row->label; ++row) {
        DragDataNode* fresh = NewSibling();
        fresh->_LoadTreeItemData(row);
        if (row->start) {
            _AddRegistryLeaves(row, last, fresh);
        } else {
            const bool fixedText = row->dragCode == DRAG_STRING;
            _InsertIntoDragTree(last, fresh);
            if (fixedText && !fresh && last) last->ClearPruneMe();
        }
        delete fresh;  // a row that found no place in the tree
        std::this_thread::yield();
        if (m_pProgressBar) m_pProgressBar->StepIt();
    }
    DragDataNode* root = PruneMeAndSiblings(this);
    if (m_pProgressBar) m_pProgressBar->Clear();
    return root;
}

void DragDataNode::_LoadTreeItemData(const tagTreeItem* row) {
    TqlRes<std::string>& column = Column0();
    column.SetValue(row->label ? row->label : "");
    m_nTreeLevel = row->level;
    m_DragType = row->dragCode;
    m_nStringIndex = row->stringIndex;
    m_nHelpId = row->helpId;
    column.SetAttribute(DRAGATTR_EXPANDED, (row->flags & 0x20) ? 1 : 0);
    column.SetAttribute(DRAGATTR_ITEM_VALUE, (row->flags & 0x10) ? 1 : 0);
    if (row->dragCode != DRAG_NONE) column.SetAttribute(DRAGATTR_DRAGGABLE, 2);
    column.SetAttribute(DRAGATTR_IMAGE, static_cast<DWORD>(row->image));
    SetHelpAttribute();
}

void DragDataNode::SetHelpAttribute() {
    if (IsHelpId(m_nHelpId)) Column0().SetAttribute(DRAGATTR_HELP_ID, static_cast<DWORD>(m_nHelpId));
}

int DragDataNode::SizeOfDataType(int dataType) {
    switch (dataType) {
    case 1: case 3: case 10: return 16;
    case 2: case 4: return 32;
    case 5: case 6: case 7: return 1;
    case 8: return 64;
    case 16: case 17: return 8;
    default: return 0;
    }
}

void DragDataNode::_LoadLeafItemData(int handle, int treeLevel, const std::string& prefix) {
    m_nVarHandle = handle;
    std::string label;
    if (m_pDictionary) m_pDictionary->GetTreeLabel(handle, label);
    TqlRes<std::string>& column = Column0();
    column.SetValue(prefix + label);
    DtaTypeEnum type{};
    m_nParmSize = m_pDictionary && m_pDictionary->GetVarHandleDtaTypeEnum(handle, type) ? SizeOfDataType(type) : 0;
    m_nTreeLevel = treeLevel;
    m_DragType = DRAG_HANDLE;
    m_nStringIndex = -1;
    m_nHelpId = m_pDictionary ? m_pDictionary->GetVarHandleHelpId(handle) : -1;
    column.SetAttribute(DRAGATTR_EXPANDED, 0);
    column.SetAttribute(DRAGATTR_ITEM_VALUE, 0);
    int image = -1;
    if (m_pDictionary) m_pDictionary->GetTreeIcon(handle, image);
    column.SetAttribute(DRAGATTR_IMAGE, static_cast<DWORD>(image));
    SetHelpAttribute();
}

void DragDataNode::_AddRegistryLeaves(const tagTreeItem* row, DragDataNode*& last, DragDataNode*& fresh) {
    int hidden[kMaxDepth] = {};
    int optional[kMaxDepth] = {};
    std::string labels[kMaxDepth];
    auto drop = [&fresh]() {
        delete fresh;
        fresh = nullptr;
    };
    int handle = 0, depth = 0;
    if (!m_pDictionary ||
        m_pDictionary->GetFirstVarHandle(handle, depth, row->start, row->selection1, row->selection2, row->userGroup) !=
            S_OK ||
        handle == 0) {
        if (fresh) fresh->m_nVarHandle = 0;
        drop();
        return;
    }
    if (depth < 0 || depth >= kMaxDepth) {
        drop();
        return;
    }
    for (;;) {
        bool skip = false;
        if (m_Filter == DRAGFILTER_SERVO) skip = !m_pDictionary->IsValidServo(handle, 1);
        else if (m_Filter == DRAGFILTER_CYCLIC) skip = !m_pDictionary->IsValidCyclic(handle, 1);
        if (skip) {
            drop();
        } else {
            std::string label;
            m_pDictionary->GetTreeLabel(handle, label);
            RegistryTypeEnum kindEnum{};
            m_pDictionary->GetVarHandleNodeType(handle, kindEnum);
            const int kind = kindEnum;
            const bool visible = (kind & row->visibleMask) != 0;
            hidden[depth] = visible ? 0 : 1;
            int hiddenAbove = 0;
            for (int i = 0; i < depth; ++i) hiddenAbove += hidden[i] != 0;
            labels[depth] = (kind & row->labelMask) ? label : std::string();
            // A child's ParentOptional marks its parent's name as omissible.
            if (depth > 0) optional[depth - 1] = m_pDictionary->IsOptional(handle);
            int from = 0;
            for (int i = depth - 1; i >= 0; --i)
                if (!hidden[i]) {
                    from = i + 1;
                    break;
                }
            std::string prefix;
            for (int n = from; n < depth; ++n)
                if (!labels[n].empty() && !optional[n]) prefix += labels[n] + ".";
            bool offered = visible;
            if (offered) {
                fresh->_LoadLeafItemData(handle, row->level + depth - hiddenAbove, prefix);
                // A variable or command a program cannot use is not offered.
                const bool leaf = kind == DRAGKIND_COMMAND || kind == DRAGKIND_ATOMIC || kind == DRAGKIND_SELECTION;
                offered = !leaf || !m_bProgramText || fresh->_ProgramCanUse(kind == DRAGKIND_ATOMIC);
            }
            if (offered) {
                _InsertIntoDragTree(last, fresh);
                if (!fresh && (kind == DRAGKIND_COMMAND || kind == DRAGKIND_ATOMIC || kind == DRAGKIND_SELECTION))
                    last->ClearPruneMe();
            }
            drop();  // not offered, or found no place in the tree
        }
        if (m_pDictionary->GetNextVarHandle(handle, depth) != S_OK || handle == 0 || depth < 1 ||
            depth >= kMaxDepth)
            return;
        fresh = NewSibling();
        fresh->_LoadTreeItemData(row);
    }
}

bool DragDataNode::_ProgramCanUse(bool variable) {
    std::string drag;
    if (!GetDragData(drag) || drag.empty()) return true;
    // A value field names an instance: one the project cannot add is named
    // while the project holds such an instance (a command's line too).
    RegistryIdType address[kDepth] = {};
    if (drag.find('#') != std::string::npos && m_pDictionary &&
        m_pDictionary->GetVarHandleRegAddr(m_nVarHandle, address, kDepth) && NoPageAdds(*m_pDictionary, address) &&
        !HoldsAnInstance(*m_pDictionary, address))
        return false;
    if (!variable || drag[0] == '\n') return true;
    // The dictionary finds it by the text its drag inserts.
    if (!m_pDictionary || m_pDictionary->GetVarHandle(drag.c_str(), static_cast<int>(drag.size())) <= 0) return false;
    // The language assigns or reads it: numbers, Booleans and events are
    // assigned and read; a text is only assigned a quoted text and an
    // address only set with @=; a selection is assigned and tested by the
    // names of its choices, so one without choices is of no use; a type the
    // language does not know (a block of data) is neither.
    DtaTypeEnum type{};
    AtomicTypeEnum bit{};
    if (!m_pDictionary->GetVarHandleDtaTypeEnum(m_nVarHandle, type) ||
        !ZentarVariables::ConvertDtaTypeEnumTOAtomicTypeEnum(type, bit) || bit == 2)
        return false;
    if (m_pDictionary->IsSelector(m_nVarHandle)) {
        std::vector<std::string> names;
        return m_pDictionary->ReadEnumArray(m_nVarHandle, names) && !names.empty();
    }
    if (bit == 16 || bit == 0x8000) return m_pDictionary->IsWriteable(m_nVarHandle) != 0;
    return true;
}

void DragDataNode::_InsertIntoDragTree(DragDataNode*& last, DragDataNode*& fresh) {
    if (!last || !fresh) return;
    const int a = last->m_nTreeLevel, b = fresh->m_nTreeLevel;
    if (b == a) {
        last->InsertAfter(fresh);
    } else if (b == a + 1) {
        last->AddChild(fresh);
    } else if (b > a + 1) {
        delete fresh;  // a level may not be skipped
        fresh = nullptr;
        return;
    } else {
        DragDataNode* at = last->Parent();
        while (at && at->m_nTreeLevel > b) at = at->Parent();
        if (!at) return;  // no node at a fitting level: the caller still owns fresh
        at->InsertAfter(fresh);
    }
    last = fresh;
    fresh = nullptr;
}

// ---- pruning and sorting ----

BOOL DragDataNode::ClearPruneMe() {
    for (DragDataNode* node = this; node && node->m_bPruneMe; node = node->Parent()) node->m_bPruneMe = FALSE;
    return TRUE;
}

DragDataNode* DragDataNode::Prune(DragDataNode* node) {
    if (!node) return nullptr;
    if (node->m_bPruneMe) {
        delete node;
        return nullptr;
    }
    for (DragDataNode* child = node->FirstChild(); child;) {
        DragDataNode* next = child->Next();
        Prune(child);
        child = next;
    }
    return node;
}

DragDataNode* DragDataNode::PruneMeAndSiblings(DragDataNode* node) {
    if (!node) return nullptr;
    DragDataNode* head = nullptr;
    for (DragDataNode* n = static_cast<DragDataNode*>(node->FindHead()); n;) {
        DragDataNode* next = n->Next();
        if (Prune(n) && !head) head = n;
        n = next;
    }
    return head;
}

void DragDataNode::SortMeAndSiblings(int level, DragDataNode* node) {
    if (!node) return;
    if (node->m_nTreeLevel < level) {
        for (DragDataNode* n = static_cast<DragDataNode*>(node->FindHead()); n; n = n->Next())
            SortMeAndSiblings(level, n->FirstChild());
        return;
    }
    std::this_thread::yield();
    node->SortNodeAndSiblings(node);
}

// ---- leaves and titles ----

BOOL DragDataNode::RefreashLeafItemData() {
    if (!m_nVarHandle || !m_pDictionary) return FALSE;
    std::string name;
    m_pDictionary->GetVariableAbbreviatedName(m_nVarHandle, name);
    TqlRes<std::string>& column = Column0();
    column.SetValue(name);
    DtaTypeEnum type{};
    m_nParmSize = m_pDictionary->GetVarHandleDtaTypeEnum(m_nVarHandle, type) ? SizeOfDataType(type) : 0;
    m_DragType = DRAG_HANDLE;
    m_nStringIndex = -1;
    column.SetAttribute(DRAGATTR_DRAGGABLE, 2);
    int image = -1;
    m_pDictionary->GetTreeIcon(m_nVarHandle, image);
    column.SetAttribute(DRAGATTR_IMAGE, static_cast<DWORD>(image));
    column.SetAttribute(DRAGATTR_EXPANDED, 0);
    column.SetAttribute(DRAGATTR_ITEM_VALUE, 0);
    m_nHelpId = m_pDictionary->GetVarHandleHelpId(m_nVarHandle);
    SetHelpAttribute();
    return TRUE;
}

void DragDataNode::SetTitle(const char* text, int value) {
    TqlRes<std::string>& column = Column0();
    column.SetValue(text ? text : "");
    column.SetAttribute(DRAGATTR_ITEM_VALUE, static_cast<DWORD>(value));
}

void DragDataNode::SetDragType(DRAGCODE type) {
    m_DragType = type;
    if (type != DRAG_NONE) Column0().SetAttribute(DRAGATTR_DRAGGABLE, 2);
}

// ---- drag data ----

BOOL DragDataNode::GetDragData(std::string& text) {
    text = "Internal Error, in DragDataNode";
    if (m_DragType == DRAG_STRING && m_nStringIndex >= 0) {
        if (m_nStringIndex >= kDragStringCount) return FALSE;
        text = DragStrings[m_nStringIndex];
        return TRUE;
    }
    if (m_DragType == DRAG_HANDLE && m_nVarHandle && m_pDictionary) {
        std::string drag;
        int ok = 0;
        if (m_Filter == DRAGFILTER_SERVO) ok = m_pDictionary->GetServoDragString(m_nVarHandle, drag);
        else if (m_Filter == DRAGFILTER_CYCLIC) ok = m_pDictionary->GetCyclicDragString(m_nVarHandle, drag);
        else ok = m_pDictionary->GetDragString(m_nVarHandle, drag);
        if (ok) text = drag;
        return ok ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL DragDataNode::GetDragData(int& handle) {
    handle = m_nVarHandle;
    return handle != 0;
}

DragDataNode* DragDataNode::FindHandle(unsigned handle) {
    for (DragDataNode* n = this; n; n = n->Next()) {
        if (static_cast<unsigned>(n->m_nVarHandle) == handle) return n;
        if (DragDataNode* child = n->FirstChild())
            if (DragDataNode* found = child->FindHandle(handle)) return found;
    }
    return nullptr;
}

// ---- dump ----

const char* DragDataNode::UserLevelText(int level) {
    switch (level) {
    case 0: return "{None}";
    case 1: return "System Mode Only";
    case 2: return "Too Much Only";
    case 4: return "Detailed Only";
    case 8: return "VRZ";
    case 12: return "Detailed";
    case 14: return "Too Much";
    case 15: return "System Mode";
    default: return "{Invalid Enum}";
    }
}

std::string DragDataNode::DumpFileName(int registryType, EnumUserLevel level, BOOL help, const char* window) {
    std::string prefix;
    switch (registryType) {
    case 1: prefix = "Kor3_"; break;
    case 2: prefix = "Kor3DN_"; break;
    case 3: prefix = "Kor4_"; break;
    case 4: prefix = "Kor4DN_"; break;
    case 5: prefix = "Kor3PB_"; break;
    case 6: prefix = "Kor4PB_"; break;
    case 7: prefix = "Xol4_"; break;
    case 8: prefix = "Kor3EIP_"; break;
    case 9: prefix = "Kor4EIP_"; break;
    case 16: prefix = "Vyx-P_"; break;
    case 17: prefix = "Vyx-PDN_"; break;
    case 20: prefix = "Vyx-PPB_"; break;
    case 21: prefix = "PlxB_"; break;
    case 22: prefix = "PlxE_"; break;
    default: break;
    }
    const std::string win = window ? window : "";
    const char* word = nullptr;
    switch (static_cast<int>(level)) {
    case 8: word = "VRZ"; break;
    case 4: case 12: word = "Detail"; break;
    case 2: case 14: word = "TooMuch"; break;
    case 1: case 15: word = "SysMode"; break;
    default: return prefix + "kor3temp_TreeData_" + win + ".txt";
    }
    return prefix + "Prog" + word + (help ? "_Reddot_" : "_TreeData_") + win + ".txt";
}

namespace {

// A dump's text is kept here and the file replaced whole with it
// (platform/atomicfile.h): once per line written alone, once at the end of
// a whole tree.
std::mutex g_dumpLock;
std::map<std::string, std::string> g_dumps;
thread_local int t_dumpBatch = 0;

void WriteDump(const std::string& file) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_dumpLock);
        text = g_dumps[file];
    }
    plat::ReplaceFileContents(file, text);
}

struct DumpBatch {
    const std::string& file;
    explicit DumpBatch(const std::string& f) : file(f) { ++t_dumpBatch; }
    ~DumpBatch() {
        if (--t_dumpBatch == 0) WriteDump(file);
    }
};

}  // namespace

void DragDataNode::DumpInitialize(const std::string& file, EnumUserLevel level) {
    {
        std::lock_guard<std::mutex> lock(g_dumpLock);
        g_dumps[file].clear();
    }
    DumpBatch batch(file);
    DumpFormatedData(file, "File Name: %s", file.c_str());
    DumpFormatedData(file, "Program Mode: %s", UserLevelText(level));
    DumpFormatedData(file, "===============================");
}

void DragDataNode::DumpFormatedData(const std::string& file, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);  // a longer line is cut to 255 characters
    va_end(args);
    {
        std::lock_guard<std::mutex> lock(g_dumpLock);
        g_dumps[file].append(line).append("\r\n");
    }
    if (t_dumpBatch == 0) WriteDump(file);
}

void DragDataNode::DumpNode(const std::string& file, BOOL help) {
    const std::string indent(static_cast<size_t>(m_nTreeLevel > 0 ? m_nTreeLevel : 0) * 3, ' ');
    DumpFormatedData(file, "%d %s%s", m_nTreeLevel, indent.c_str(), GetSize() ? GetText().c_str() : "");
    if (!help || !m_nVarHandle || !m_pDictionary) return;
    std::string text;
    m_pDictionary->GetVarHandleHelpString(m_nVarHandle, text, 1);
    constexpr size_t kWidth = 70;
    // One piece per line of the help text, so that no dump line holds a
    // line feed of its own.
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        std::string piece;
        if (feed == std::string::npos) {
            piece.swap(text);
        } else {
            piece = text.substr(0, feed);
            text.erase(0, feed + 1);
        }
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        for (size_t at = 0; at < piece.size(); at += kWidth)
            DumpFormatedData(file, "%s>>>>>>  %s", indent.c_str(), piece.substr(at, kWidth).c_str());
    }
    DumpFormatedData(file, "%s", "");
}

void DragDataNode::DumpMeAndSiblings(const std::string& file, DragDataNode* node, BOOL help) {
    if (!node) return;
    DumpBatch batch(file);
    for (DragDataNode* n = static_cast<DragDataNode*>(node->FindHead()); n; n = n->Next()) {
        n->DumpNode(file, help);
        DumpMeAndSiblings(file, n->FirstChild(), help);
    }
}
