/*
 * Passes tree-wide operations down a node tree and turns registry attributes into display and
 * print text. The composite methods call the direct children through ForEachChild, and a child
 * that does not override the method passes the call on to its own children; the callback's result
 * decides whether later siblings are still visited. The load, send, create and validity walks
 * share one ok flag and one message string. Printing runs from a table entry through
 * GetRegistryString to the job, at x positions from m_columnPositions, which must be filled before
 * text is printed.
 */
#include "projmodel/UAppNodeBase.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "corelib/tqlEnumerators.h"
#include "platform/resmodule.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr size_t kMaxResourceString = 255;

}  // namespace

UAppNodeBase::UAppNodeBase() = default;

UAppNodeBase::UAppNodeBase(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : m_pUApp(uapp), m_pSoftView(view), m_hResources(resources) {}

UAppNodeBase::~UAppNodeBase() {
    delete m_pView;
    m_pView = nullptr;
}

UAppNodeBase* UAppNodeBase::CreateBlankNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, const char* caption,
                                            int image) {
    auto* node = new UAppNodeBase(uapp, view, resources);
    // The page takes the node pointer, so the node has to exist first; from here on the node's
    // destructor deletes the page.
    node->m_pView = new BaseViewManager(kBlankPage, node, view, resources);
    node->SetCaption(caption ? caption : "");
    node->SetColumnAttribute(kAttrImage, static_cast<DWORD>(image));
    return node;
}

int UAppNodeBase::RenderNode() {
    if (!m_pView) return 0;
    // The instance is passed at each display, so a SetNodeInstance made since the last one takes
    // effect without touching the page.
    m_pView->DisplayDialog(m_nInstance);
    return 1;
}

// Asks the children in order until one answers nonzero, and reduces that answer to 1. With
// children answering 0, 5 and 1 the result is 1 and the third is not asked.
int UAppNodeBase::OnCommand(UINT id, LONG data) {
    int handled = 0;
    ForEachChild([&](UAppNodeBase& c) { return !(handled = c.OnCommand(id, data) ? 1 : 0); });
    return handled;
}

// A nonzero flag is answered with 0 before the children are asked; they receive flag 0.
int UAppNodeBase::OnUpdateCommand(CCmdUI* ui, int flag) {
    if (flag) return 0;
    int handled = 0;
    ForEachChild([&](UAppNodeBase& c) { return !(handled = c.OnUpdateCommand(ui, 0) ? 1 : 0); });
    return handled;
}

void UAppNodeBase::Print(PrintJob* job) {
    ForEachChild([&](UAppNodeBase& c) {
        c.Print(job);
        return true;
    });
}

// Ends after the first failing child unless continueOnFailure is nonzero, in which case later
// children still run and can add their messages. The flag ok is not set here: the caller must
// start it nonzero, or the walk ends after the first child. LoadFromRegistry, SendToRegistry and
// CreateUappFromRegistry follow the same rule.
void UAppNodeBase::AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) {
    ForEachChild([&](UAppNodeBase& c) {
        c.AmIValid(ok, flags, messages, continueOnFailure);
        return ok != 0 || continueOnFailure != 0;
    });
}

void UAppNodeBase::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ForEachChild([&](UAppNodeBase& c) {
        c.LoadFromRegistry(ok, messages, continueOnFailure);
        return ok != 0 || continueOnFailure != 0;
    });
}

void UAppNodeBase::SendToRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ForEachChild([&](UAppNodeBase& c) {
        c.SendToRegistry(ok, messages, continueOnFailure);
        return ok != 0 || continueOnFailure != 0;
    });
}

void UAppNodeBase::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ForEachChild([&](UAppNodeBase& c) {
        c.CreateUappFromRegistry(ok, messages, continueOnFailure);
        return ok != 0 || continueOnFailure != 0;
    });
}

// The flag found is both input and output: a walk that starts with it set does nothing, and the
// first child that sets it ends the walk.
void UAppNodeBase::PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) {
    if (found) return;
    ForEachChild([&](UAppNodeBase& c) {
        c.PrgGetRIDInfo(registryId, type, texts, found);
        return found == 0;
    });
}

int UAppNodeBase::PostEditInstance(RegistryIdType* address) {
    int handled = 0;
    ForEachChild([&](UAppNodeBase& c) { return !(handled = c.PostEditInstance(address) ? 1 : 0); });
    return handled;
}

// The base does not compare the address with its own node; a node can be found only through a
// class that overrides this.
UAppNodeBase* UAppNodeBase::GetUAppNodeBaseFromInstance(RegistryIdType* address) {
    UAppNodeBase* found = nullptr;
    ForEachChild([&](UAppNodeBase& c) { return (found = c.GetUAppNodeBaseFromInstance(address)) == nullptr; });
    return found;
}

int UAppNodeBase::F1Help() {
    const UINT dialog = m_pView ? m_pView->GetuiDialog() : 0;
    // A page with dialog id 4012 (0xFAC) gives the help id 0x20FAC. It is traced before the check
    // below, so a request without a page leaves a trace too.
    const DWORD helpId = kHelpIdBase + dialog;
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[UAppNodeBase::F1Help()] Calculated HelpID= 0x%08x(%d)(Cntl Id: %d)",
                                   helpId, helpId, dialog);
    if (!m_pView || dialog == 0) return 0;
    CProjmodelApp::Get().WinHelp(helpId, CProjmodelApp::kHelpContext);
    return 1;
}

void UAppNodeBase::ChangeOnlineStatus(UINT online) {
    ForEachChild([&](UAppNodeBase& c) {
        c.ChangeOnlineStatus(online);
        return true;
    });
}

int UAppNodeBase::_CleanUpNode() { return 1; }

// The page stays with the node (it is deleted with it); only the display
// row is reset.
int UAppNodeBase::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(std::string("Uninitialized")));
    return 0;
}

// The row is reset along with the pointer, so a caption or column attribute set earlier is lost
// unless a derived _Initialize restores it. Set the pointer first and the caption afterwards.
void UAppNodeBase::SetUappPointer(CUApp* uapp) {
    m_pUApp = uapp;
    _Initialize();
}

int UAppNodeBase::SetNodeInstance(unsigned short instance) {
    m_nInstance = instance;
    return 1;
}

// Starts at this node and moves forward, so siblings before it keep their flag; call it on the
// head to clear a whole chain. A child chain is entered from its head, and only when that head is
// a UAppNodeBase.
void UAppNodeBase::ClearModified() {
    for (TqlNode<>* n = this; n; n = n->GetNext()) {
        if (auto* u = dynamic_cast<UAppNodeBase*>(n)) u->m_bModified = 0;
        if (auto* child = dynamic_cast<UAppNodeBase*>(n->GetChild() ? n->GetChild()->FindHead() : nullptr))
            child->ClearModified();
    }
}

int UAppNodeBase::IsModified() const {
    for (const TqlNode<>* n = this; n; n = n->GetNext()) {
        auto* u = dynamic_cast<const UAppNodeBase*>(n);
        if (u && u->m_bModified) return 1;
        if (auto* child = dynamic_cast<const UAppNodeBase*>(n->GetChild() ? n->GetChild()->FindHead() : nullptr))
            if (child->IsModified()) return 1;
    }
    return 0;
}

// Several classes share a type id, so the answer is the first match in depth-first order.
// Following siblings are searched too: a call on a branch can return a node outside that branch.
UAppNodeBase* UAppNodeBase::FindNode(enumTypeID id) {
    for (TqlNode<>* n = this; n; n = n->GetNext()) {
        auto* u = dynamic_cast<UAppNodeBase*>(n);
        if (u && u->m_eTypeID == id) return u;
        if (auto* child = dynamic_cast<UAppNodeBase*>(n->GetChild() ? n->GetChild()->FindHead() : nullptr))
            if (UAppNodeBase* found = child->FindNode(id)) return found;
    }
    return nullptr;
}

IRegistry* UAppNodeBase::_GetRegistryInterface() const { return m_pUApp ? m_pUApp->GetIRegistry() : nullptr; }

int UAppNodeBase::GetRegistryRev() const { return CUApp::RegistryRev(_GetRegistryInterface()); }

int UAppNodeBase::DoesAddressExist(const RegistryIdType* address) const {
    return m_pUApp ? m_pUApp->DoesAddressExist(address) : 0;
}

tagPrintColumn UAppNodeBase::PrintColumn(short index, std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute,
                                         int stayOnLine, const char* text) {
    // Ids not given stay 0 and those beyond the fifth are dropped. The text is kept as a pointer,
    // so it must outlive the table the entry goes into.
    tagPrintColumn column{index, text, {0, 0, 0, 0, 0}, attribute, stayOnLine};
    int i = 0;
    for (RegistryIdType id : ids)
        if (i < 5) column.address[i++] = id;
    return column;
}

void UAppNodeBase::AddParameter(std::vector<tagPrintColumn>& rows, std::initializer_list<RegistryIdType> ids,
                                short titleStop, short valueStop) {
    // The title goes first and keeps the line open; the value then lands on the same line and ends
    // it. Swapping the two would split the pair.
    rows.push_back(PrintColumn(titleStop, ids, ATTR_Title, 1));
    rows.push_back(PrintColumn(valueStop, ids, ATTR_cvxValue, 0));
}

bool UAppNodeBase::AddressExists(std::initializer_list<RegistryIdType> ids) const {
    RegistryIdType address[5] = {};
    int i = 0;
    for (RegistryIdType id : ids)
        if (i < 5) address[i++] = id;
    return DoesAddressExist(address) == 1;
}

std::string UAppNodeBase::LoadStringA(UINT id) const {
    // The module comes from the application, not from m_hResources, so a node without an
    // application gets the not-found text for whatever id it asks.
    const HINSTANCE module = m_pUApp ? m_pUApp->GetResourceModule() : nullptr;
    std::string text;
    if (module && module->LoadString(id, text)) {
        if (text.size() > kMaxResourceString) text.resize(kMaxResourceString);
        return text;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "Resource string (%u) not found!", id);
    return buf;
}

// Turns the four ids and the instance into a full address, reads the number of decimal digits and
// the atomic type, then reads the requested attribute and formats it by type. Without a registry,
// or when the attribute cannot be read, the result is empty.
std::string UAppNodeBase::GetRegistryString(unsigned short id0, unsigned short id1, unsigned short id2,
                                            unsigned short id3, AttributeIdEnum attribute,
                                            unsigned short instance) const {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return {};
    const RegistryIdType templ[5] = {id0, id1, id2, id3, 0};
    RegistryIdType address[5] = {};
    reg->ConvertInstance(templ, address, instance);

    TqlVariant v;
    int64_t precision = 0;
    // Missing digits count as 0 places and a missing type as 8, so an item whose description
    // cannot be read still prints as plain text.
    if (FAILED(reg->GetAttribute(address, ATTR_LSBDigits, v)) || !VariantToInt64(v, precision)) precision = 0;
    int64_t type = 8;
    if (FAILED(reg->GetAttribute(address, ATTR_AtomicDataType, v)) || !VariantToInt64(v, type)) type = 8;

    TqlVariant value;
    if (FAILED(reg->GetAttribute(address, attribute, value))) {
        if (attribute == ATTR_Title) reg->GetAttribute(address, ATTR_cvxUserName, value);
        return {};
    }
    // Attributes other than the two values are text whatever the type of the item: the title of a
    // numeric item must not go through the number formatting.
    if (attribute != ATTR_cvxValue && attribute != ATTR_korValue) type = 8;

    switch (type) {
    case 1: case 2: case 3: case 4: case 16: case 17: {
        int64_t n = 0;
        const bool whole = VariantToInt64(value, n);
        // A number whose units are a list of named values (an analog
        // output's source, a line voltage, a switching frequency, a number
        // of decimal places) prints as the name its page shows for it, a
        // trailing point removed as from a number; a value the list does
        // not name prints as its number.
        if (whole) {
            const tqlEnumerators names(reg, address);
            // The step through uint32_t keeps sign bits out of a wider unsigned long: -1 becomes
            // 4294967295 on each platform.
            const auto key = static_cast<unsigned long>(static_cast<uint32_t>(n));
            if (names.GetOffset(key) >= 0) {
                std::string name = plat::TrimRight(names.GetString(key), plat::kPadding);
                if (name.size() > 1 && name.back() == '.') name.pop_back();
                return name;
            }
        }
        double d = whole ? static_cast<double>(n) : static_cast<double>(value);
        const int places = static_cast<int>(precision < 0 ? 0 : precision > 15 ? 15 : precision);
        // The registry holds the number in units of its last digit: 12345 with 3 digits prints as
        // 12.345. The digit count was limited to 0 to 15 above.
        for (int i = 0; i < places; ++i) d /= 10.0;
        char buf[64];
        // The # flag keeps the decimal point even with 0 places, so 42 is first written as "42."
        // and the next step takes the point off.
        std::snprintf(buf, sizeof buf, "%#.*f", places, d);
        std::string text = buf;
        if (!text.empty() && text.back() == '.') text.pop_back();
        TqlVariant units;
        std::string unitText;
        if (SUCCEEDED(reg->GetAttribute(address, ATTR_UnitString, units))) unitText = units.GetText();
        // A unit the registry does not know (none, or its "?") prints as no unit.
        if (plat::TrimRight(unitText, plat::kPadding).empty() || unitText == "?") return text;
        return text + " " + unitText;
    }
    case 7: {
        int64_t n = 0;
        const bool on = VariantToInt64(value, n) ? n != 0 : static_cast<double>(value) != 0.0;
        return on ? "Enabled" : "Disabled";
    }
    case 8: case 18: {
        std::string text = plat::TrimRight(value.GetText(), plat::kPadding);
        std::string out;
        // An ampersand marks the access key in Windows captions and would show up on paper: "&Jog"
        // prints as "Jog".
        for (char c : text)
            if (c != '&') out += c;
        return out;
    }
    case 10: {
        tqlEnumerators names(reg, address);
        int64_t n = 0;
        // A value that does not convert leaves n as it was before the call, normally 0, and is
        // then looked up like another number.
        VariantToInt64(value, n);
        return plat::TrimRight(names.GetString(static_cast<unsigned long>(static_cast<uint32_t>(n))), plat::kPadding);
    }
    case 19: case 21: {
        // The bytes are either lent by the registry through a pointer or held in the variant
        // itself.
        const CByteArray* bytes = value.vt == VT_TQLBYTEARRAY ? value.pTqlBytes : &value.parray;
        if (!bytes) return {};
        std::string text(bytes->begin(), bytes->end());
        // The array can be longer than its text, so the text ends at the first zero byte: 'A',
        // 'B', 0, 'C' gives "AB".
        const size_t end = text.find('\0');
        if (end != std::string::npos) text.resize(end);
        return plat::TrimRight(text, plat::kPadding);
    }
    case 20: {
        const CByteArray* bytes = value.vt == VT_TQLBYTEARRAY ? value.pTqlBytes : &value.parray;
        RegistryIdType target[5] = {};
        if (bytes)
            for (size_t i = 0; i + 1 < bytes->size() && i / 2 < 5; i += 2)
                target[i / 2] = static_cast<RegistryIdType>((*bytes)[i] << 8 | (*bytes)[i + 1]);
        TqlVariant drag;
        return SUCCEEDED(reg->GetAttribute(target, ATTR_DragString, drag)) ? drag.GetText() : std::string();
    }
    default:
        // A type without a format of its own prints as a visible placeholder, which sets it apart
        // from an unreadable attribute, which is empty.
        return "----";
    }
}

// The table must end with an entry of index -1, since nothing else stops the loop. An entry of
// index -2 is passed over.
void UAppNodeBase::PrintGroup(PrintJob* job, const tagPrintColumn* entries, unsigned short instance) {
    if (!entries) return;
    for (const tagPrintColumn* e = entries; e->index != -1; ++e)
        if (e->index >= 0) PrintColumn(job, *e, instance);
}

void UAppNodeBase::PrintColumn(PrintJob* job, const tagPrintColumn& entry, unsigned short instance) {
    const std::string text =
        entry.text ? std::string(entry.text)
                   : GetRegistryString(static_cast<unsigned short>(entry.address[0]),
                                       static_cast<unsigned short>(entry.address[1]),
                                       static_cast<unsigned short>(entry.address[2]),
                                       static_cast<unsigned short>(entry.address[3]), entry.attribute, instance);
    // This comes before the range check, so an empty text or a missing job does not throw even
    // when the column has no position. It also means that an empty text does not end the line.
    if (text.empty() || !job) return;
    if (entry.index < 0 || static_cast<size_t>(entry.index) >= m_columnPositions.size()) throw CInvalidArgException();
    const int x = m_columnPositions[static_cast<size_t>(entry.index)];
    if (entry.stayOnLine == 1) job->AddLine(text.c_str(), x, job->GetY(), nullptr);
    else job->AddLineAtCP(text.c_str(), x, nullptr);
}

std::string UAppNodeBase::GetCaption() const { return GetSize() > 0 ? GetAt(0).GetValue() : std::string(); }

void UAppNodeBase::SetCaption(const std::string& caption) {
    if (GetSize() == 0) Add(TqlRes<std::string>(caption));
    else ElementAt(0).SetValue(caption);
}

void UAppNodeBase::SetColumnAttribute(DWORD key, DWORD value) {
    // The attribute needs a column to sit on; a later SetCaption fills in the text of this same
    // column.
    if (GetSize() == 0) Add(TqlRes<std::string>(std::string()));
    ElementAt(0).SetAttribute(key, value);
}
