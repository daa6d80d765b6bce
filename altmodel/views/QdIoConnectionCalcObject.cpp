/*
 * Shows the drive's digital inputs or outputs in two tree controls and, while online, paints each
 * visible row with its on or off state. A constant Kind record supplies the registry addresses,
 * captions and row layout, so the input and output classes share nearly all the code. The build
 * functions read names and wiring from the registry into node lists owned by the object, and the
 * load functions pass those lists to the controls. Live data goes from OnAttributeChange on the
 * registry's thread through ApplyChange on the GUI thread to _Refresh, which matches the masks
 * stored in the rows against the status word. Going online needs the publishers acquired and
 * m_bActive set before the first refresh.
 */
#include "altmodel/views/QdIoConnectionCalcObject.h"

#include "altmodel/calc/QdGuiThread.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"

#include <cstdio>
#include <list>

namespace {

constexpr uint32_t kFamily = 0x378;
// The first number of an entry is the row that ApplyChange switches on and hands to _Read, so the
// two must stay in step. The entry with -1 ends the list.
const CalcPublisherItem kInputRows[] = {
    {0, 1, 1, 28, 32000, kFamily, {0x509E, 0x23AB, 0, 0, 0}},  // InputFunction.StatusBitmap
    {1, 1, 1, 28, 32000, kFamily, {0x509F, 0x23AB, 0, 0, 0}},  // InputLine.StatusBitmap
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
// Kept apart from rows 0 and 1 because _Acquire adds this row on DeviceNet models only.
const CalcPublisherItem kInputDeviceNetRow[] = {
    {2, 1, 1, 28, 32000, kFamily, {0x502E, 0x235B, 0, 0, 0}},  // Devicenet.DNMasterSendBitmap
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
const CalcPublisherItem kOutputRows[] = {
    {0, 1, 1, 28, 32000, kFamily, {0x50A3, 0x23AB, 0, 0, 0}},  // OutputFunction.StatusBitmap
    {1, 1, 1, 28, 32000, kFamily, {0x50A4, 0x23AB, 0, 0, 0}},  // OutputLine.StatusBitmap
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
const CalcPublisherItem kOutputDeviceNetRow[] = {
    {2, 1, 1, 28, 32000, kFamily, {0x502E, 0x2359, 0, 0, 0}},  // Devicenet.DNMasterReceiveBitmap
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
constexpr RegistryIdType kKeyData = 0x23C6, kLineMap = 0x237C, kDeviceNetLineMap = 0x2354;
const RegistryIdType kHostMode[5] = {0x502E, 0x2358, 0, 0, 0};

// Input functions whose DeviceNet host mode blocks their line.
bool Blocked(int f) { return f == 3 || f == 6 || f == 7 || f == 8 || (f >= 10 && f <= 17) || f == 21 || f == 22; }

// Column 0 carries the class, mask and number of the row; _Refresh and _Activated later work from
// these keys alone. The column list must not be empty, since the keys need an element 0 to sit on.
TqlNode<>* NewRow(std::initializer_list<std::string> columns, DWORD rowClass, DWORD mask, DWORD number) {
    auto* node = new TqlNode<>;
    for (const std::string& c : columns) node->Add(TqlRes<std::string>(c));
    TqlRes<std::string>& first = node->ElementAt(0);
    first.SetAttribute(QdIoConnectionCalcObject::kKeyClass, rowClass);
    first.SetAttribute(QdIoConnectionCalcObject::kKeyMask, mask);
    first.SetAttribute(QdIoConnectionCalcObject::kKeyNumber, number);
    return node;
}

// The head is passed by reference so that the first row appended to an empty list becomes the head
// itself.
void Append(TqlNode<>*& first, TqlNode<>* node) {
    if (!first) first = node;
    else first->FindTail()->InsertAfter(node);
}

// Clearing the head after the delete lets a rebuild start from an empty list and makes a second
// call do nothing.
void DeleteRows(TqlNode<>*& first) {
    if (first) first->DeleteMeAndMySiblings();
    first = nullptr;
}

}  // namespace

// The positions follow struct Kind. The object keeps a reference to its Kind, not a copy, so these
// records must outlive every object built on them.
const QdIoConnectionCalcObject::Kind kInputKind = {"InputQdConnectionCalcObject", 0x509E, 0xA1FF, 0x509F, 0x99FF,
                                                    kInputRows, kInputDeviceNetRow, 12, "DN Bit%d MS", true, true, false};
const QdIoConnectionCalcObject::Kind kOutputKind = {"OutputQdConnectionCalcObject", 0x50A3, 0x9BFF, 0x50A4, 0x9DFF,
                                                     kOutputRows, kOutputDeviceNetRow, 16, "DN Bit%d MR", false, false, true};

QdIoConnectionCalcObject::QdIoConnectionCalcObject(const Kind& kind) : m_kind(kind) { m_strClassName = kind.className; }

QdIoConnectionCalcObject::~QdIoConnectionCalcObject() { ReleaseTrees(); }

InputQdConnectionCalcObject::InputQdConnectionCalcObject() : QdIoConnectionCalcObject(kInputKind) {}
OutputQdConnectionCalcObject::OutputQdConnectionCalcObject() : QdIoConnectionCalcObject(kOutputKind) {}

// A missing registry or a failed query counts as a model without DeviceNet, which leaves out row 2
// and the DeviceNet bits.
bool QdIoConnectionCalcObject::_IsDeviceNetModel() {
    RegTypeEnum type{};
    if (!m_pIRegistry || m_pIRegistry->GetCurrentRegistryType(type) != S_OK) return false;
    return static_cast<int>(type) == 12 || static_cast<int>(type) == 15;
}

// Both Invoke and SetOnline come through here, and the flag makes the later call a no-op until
// SetOnline releases the publishers. Without a registry the flag stays clear, so a later call can
// try again.
void QdIoConnectionCalcObject::_Acquire() {
    if (m_bAcquired || !m_pIRegistry) return;
    _NullapDataPublishers(3);
    _AquireMorePublishers(m_kind.rows01);
    if (_IsDeviceNetModel()) _AquireMorePublishers(m_kind.row2);
    m_bAcquired = true;
}

int QdIoConnectionCalcObject::Invoke() {
    if (_EnterInvoke()) return 0;
    _Acquire();
    _ExitInvoke();
    return 1;
}

void QdIoConnectionCalcObject::SetOnline(int active) {
    // Leaving online mode rebuilds both trees, because fresh rows carry none of the state images
    // painted by _Refresh.
    if (m_bActive && !active) {
        _LoadFunctions();
        _LoadLines();
    }
    // Must be set before RefreshAll, which returns at once while the object is inactive.
    m_bActive = active;
    if (active == 1) {
        _Acquire();
        RefreshAll();
    } else if (m_bAcquired) {
        _ReleasePublishers();
        m_bAcquired = false;
    }
}

// ConvertInstance turns the template address into the address of element n, and the attribute is
// read from there. On failure the text is left untouched; callers then skip the element when its
// name is missing, or blank the column when its key data is.
bool QdIoConnectionCalcObject::_Text(RegistryIdType object, RegistryIdType instance, unsigned short n,
                                     RegistryIdType member, AttributeIdEnum attribute, std::string& text) {
    const RegistryIdType templ[5] = {object, instance, member, 0, 0};
    RegistryIdType address[5] = {};
    TqlVariant v;
    if (!m_pIRegistry || m_pIRegistry->ConvertInstance(templ, address, n) != S_OK ||
        m_pIRegistry->GetAttribute(address, attribute, v) != S_OK)
        return false;
    text = v.GetText();
    return true;
}

bool QdIoConnectionCalcObject::_Number(RegistryIdType object, RegistryIdType instance, unsigned short n,
                                       RegistryIdType member, int& value) {
    const RegistryIdType templ[5] = {object, instance, member, 0, 0};
    RegistryIdType address[5] = {};
    TqlVariant v;
    if (!m_pIRegistry || m_pIRegistry->ConvertInstance(templ, address, n) != S_OK ||
        m_pIRegistry->GetAttribute(address, ATTR_cvxValue, v) != S_OK)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Functions without a readable name are left out, so a row's position may differ from its function
// number. The mask and number keys therefore come from n: function 5 has mask 0x20 wherever it
// lands in the list.
void QdIoConnectionCalcObject::_BuildFunctions() {
    DeleteRows(m_pFunctions);
    for (unsigned short n = 0; n < 32; ++n) {
        std::string name, key;
        if (!_Text(m_kind.functionObject, m_kind.functionInstance, n, 0, ATTR_cvxAbbrevName, name)) continue;
        const std::string number = std::to_string(n);
        TqlNode<>* row;
        if (m_kind.keyData) {
            if (!_Text(m_kind.functionObject, m_kind.functionInstance, n, kKeyData, ATTR_cvxValue, key)) key.clear();
            row = NewRow({number, name, key}, kFunction, 1u << n, n);
        } else {
            row = NewRow({number, name}, kFunction, 1u << n, n);
        }
        row->ElementAt(0).SetAttribute(11, 2);
        Append(m_pFunctions, row);
    }
}

// Puts the line rows first, each with the functions whose line map equals its number, then on
// DeviceNet models the bit rows with their mapped functions. A function has one line map value, so
// it appears under at most one line.
void QdIoConnectionCalcObject::_BuildLines() {
    DeleteRows(m_pLines);
    for (int n = 0; n < Lines(); ++n) {
        const auto line = static_cast<unsigned short>(n);
        std::string name, key;
        if (!_Text(m_kind.lineObject, m_kind.lineInstance, line, 0, ATTR_cvxAbbrevName, name)) continue;
        if (!_Text(m_kind.lineObject, m_kind.lineInstance, line, kKeyData, ATTR_cvxValue, key)) key.clear();
        TqlNode<>* row = NewRow({std::to_string(n), name, "", key}, kLine, LineMask(n), line);
        row->ElementAt(0).SetAttribute(9, 1);
        Append(m_pLines, row);
        // Stays 0 when the host mode cannot be read, and then no function is marked as blocked.
        int hostMode = 0;
        if (m_kind.blockedNames && m_pIRegistry) {
            RegistryIdType a[5];
            std::copy(kHostMode, kHostMode + 5, a);
            TqlVariant v;
            if (m_pIRegistry->GetAttribute(a, ATTR_cvxValue, v) == S_OK) hostMode = static_cast<int>(v);
        }
        for (unsigned short f = 0; f < 32; ++f) {
            std::string fname, fkey;
            int map = 0;
            if (!_Text(m_kind.functionObject, m_kind.functionInstance, f, 0, ATTR_cvxAbbrevName, fname)) continue;
            if (!_Text(m_kind.functionObject, m_kind.functionInstance, f, kKeyData, ATTR_cvxValue, fkey)) fkey.clear();
            if (!_Number(m_kind.functionObject, m_kind.functionInstance, f, kLineMap, map) || map != n) continue;
            if (hostMode != 0 && Blocked(f)) fname += "(Dn Blocked)";
            TqlNode<>* wired = NewRow({"", "", fname, fkey}, kFunction, 1u << f, f);
            wired->ElementAt(0).SetAttribute(11, 2);
            wired->ElementAt(0).SetAttribute(9, 1);
            row->AddChild(wired);
        }
    }
    if (!_IsDeviceNetModel()) return;
    for (int b = 0; b < m_kind.deviceNetBits; ++b) {
        char caption[32];
        std::snprintf(caption, sizeof caption, m_kind.deviceNetName, b);
        // Two columns are enough here because the state of a DeviceNet bit is painted in column 1;
        // the function rows below need column 2 and so get four.
        TqlNode<>* row = NewRow({std::to_string(b), caption}, kDeviceNetBit, 1u << b, static_cast<DWORD>(b));
        row->ElementAt(0).SetAttribute(9, 1);
        Append(m_pLines, row);
        for (unsigned short f = 0; f < 32; ++f) {
            std::string fname;
            int map = 0;
            if (!_Text(m_kind.functionObject, m_kind.functionInstance, f, 0, ATTR_cvxAbbrevName, fname)) continue;
            // The DeviceNet map counts from 1 while the rows count from 0: a map of 5 belongs to
            // the row of bit 4, and a map of 0 matches no row.
            if (!_Number(m_kind.functionObject, m_kind.functionInstance, f, kDeviceNetLineMap, map) || map != b + 1)
                continue;
            TqlNode<>* mapped = NewRow({"", "", fname, ""}, kFunction, 1u << f, f);
            mapped->ElementAt(0).SetAttribute(11, 2);
            mapped->ElementAt(0).SetAttribute(9, 1);
            row->AddChild(mapped);
        }
    }
}

// Takes over the caller's reference to the new control and gives up the one held on the old. Null
// detaches the control; the built rows then stay until the next build or ReleaseTrees.
void QdIoConnectionCalcObject::SetFunctionTree(ITreeList* tree) {
    if (m_pFunctionTree) m_pFunctionTree->Release();
    m_pFunctionTree = tree;
    _LoadFunctions();
}

void QdIoConnectionCalcObject::SetLineTree(ITreeList* tree) {
    if (m_pLineTree) m_pLineTree->Release();
    m_pLineTree = tree;
    _LoadLines();
}

void QdIoConnectionCalcObject::_LoadFunctions() {
    if (!m_pFunctionTree) return;
    // The control is emptied before _BuildFunctions deletes the rows it was loaded from.
    // _LoadLines keeps the same order.
    m_pFunctionTree->RemoveAllData();
    _BuildFunctions();
    if (m_pFunctions) m_pFunctionTree->LoadTree(*m_pFunctions);
}

void QdIoConnectionCalcObject::_LoadLines() {
    if (!m_pLineTree) return;
    m_pLineTree->RemoveAllData();
    _BuildLines();
    if (m_pLines) m_pLineTree->LoadTree(*m_pLines);
}

// Empties and releases the controls before deleting the rows that were loaded into them. All
// pointers end up null, so the destructor can call this again after the page has done so.
int QdIoConnectionCalcObject::ReleaseTrees() {
    for (ITreeList** tree : {&m_pFunctionTree, &m_pLineTree})
        if (*tree) {
            (*tree)->RemoveAllData();
            (*tree)->Release();
            *tree = nullptr;
        }
    DeleteRows(m_pFunctions);
    DeleteRows(m_pLines);
    return 1;
}

void QdIoConnectionCalcObject::RefreshAll() {
    if (!m_bActive) return;
    // Row 2 is applied on every model; without DeviceNet the line tree has no bit rows for it to
    // paint.
    for (ULONG row : {0ul, 1ul, 2ul}) ApplyChange(row);
}

HRESULT QdIoConnectionCalcObject::OnAttributeChange(AttributeIdEnum, ULONG row) {
    if (!m_bActive) return S_OK;
    if (row > 2) return E_FAIL;
    // ApplyChange tests m_bActive again, because the object may have gone offline between the
    // notification and its turn on the GUI thread.
    qd::RunOnGuiThread(m_poster, [this, row] { ApplyChange(row); });
    return S_OK;
}

HRESULT QdIoConnectionCalcObject::ApplyChange(ULONG row) {
    if (!m_bActive) return S_OK;
    unsigned int v = 0;
    unsigned short w = 0;
    switch (row) {
    case 0:
        // A failed read counts as all bits clear, so the rows show off instead of keeping an old
        // state. Rows 1 and 2 do the same.
        if (!_Read(0, v, ATTR_cvxValue)) v = 0;
        // For example, 0x00200001 becomes 0x00010020, which lights functions 5 and 16.
        m_functionBits = (v << 16) | (v >> 16);  // the device sends the two halves exchanged
        _Refresh(m_pFunctionTree, kFunction, true, m_functionBits);
        // The functions below lines and DeviceNet bits share the class kFunction, so this one pass
        // repaints them all from the same word.
        _Refresh(m_pLineTree, kFunction, false, m_functionBits);
        return S_OK;
    case 1:
        if (!_Read(1, w, ATTR_cvxValue)) w = 0;
        m_lineBits = w;
        _Refresh(m_pLineTree, kLine, false, m_lineBits);
        return S_OK;
    case 2:
        if (!_Read(2, w, ATTR_cvxValue)) w = 0;
        m_deviceNetBits = w;
        _Refresh(m_pLineTree, kDeviceNetBit, false, m_deviceNetBits);
        return S_OK;
    default: return E_FAIL;
    }
}

// Works on the rows the control reports as visible; a row hidden at the time keeps its old image
// until a later refresh finds it visible.
void QdIoConnectionCalcObject::_Refresh(ITreeList* tree, int rowClass, bool inFunctionTree, DWORD status) {
    if (!tree) return;
    std::list<TqlNode<>*> visible;
    tree->GetVisibleList(visible);
    for (TqlNode<>* item : visible) {
        if (!item || item->GetSize() == 0) continue;
        if (static_cast<int>(item->GetAt(0).GetAttribute(kKeyClass)) != rowClass) continue;
        // The state column: 1 for the function tree's rows, lines and
        // DeviceNet bits; 2 for the functions below a line or bit.
        const int column = rowClass == kFunction && !inFunctionTree ? 2 : 1;
        if (item->GetSize() <= column) continue;
        // Image 1 means on and 2 means off. With status 0x0A, a row with mask 0x8 gets 1 and a row
        // with mask 0x4 gets 2.
        const DWORD image = status & item->GetAt(0).GetAttribute(kKeyMask) ? 1 : 2;
        TqlRes<std::string>& state = item->ElementAt(column);
        // The image painted last is remembered in attribute 3, so a poll that changes nothing
        // causes no redraw.
        const DWORD old = state.GetAttribute(3);
        state.SetAttribute(2, image);
        state.SetAttribute(3, image);
        if (old != image) tree->UpdateNode(item);
    }
}

// Returns 0 and leaves the outputs alone when no row is activated. The control reports the row as
// an item number, which FindNode turns back into the node holding the keys.
int QdIoConnectionCalcObject::_Activated(ITreeList* tree, int& rowClass, short& number, TqlNode<>** node) {
    if (!tree) return 0;
    int item = -1;
    if (tree->GetActivatedItem(&item) != S_OK || item == -1 || item == 0) return 0;
    TqlNode<>* found = CoSvcTreeCtrl::FindNode(static_cast<ULONG>(item));
    if (!found || found->GetSize() == 0) return 0;
    rowClass = static_cast<int>(found->GetAt(0).GetAttribute(kKeyClass));
    number = static_cast<short>(found->GetAt(0).GetAttribute(kKeyNumber));
    if (node) *node = found;
    return 1;
}

int QdIoConnectionCalcObject::GetActivatedItem(int& rowClass, short& number) {
    return _Activated(m_pFunctionTree, rowClass, number);
}

int QdIoConnectionCalcObject::GetActivatedLineItem(int& rowClass, short& number) {
    return _Activated(m_pLineTree, rowClass, number);
}

// Returns 0 when no row is activated or its key data cannot be read, and 1 otherwise, even if
// nothing was updated.
int QdIoConnectionCalcObject::_RefreshKeyData(ITreeList* tree, int rowClass, size_t column, RegistryIdType object,
                                              RegistryIdType instance) {
    int cls = 0;
    short number = 0;
    TqlNode<>* node = nullptr;
    if (!_Activated(tree, cls, number, &node)) return 0;
    if (cls != rowClass) return 1;
    std::string key;
    if (!_Text(object, instance, static_cast<unsigned short>(number), kKeyData, ATTR_cvxValue, key)) return 0;
    if (static_cast<size_t>(node->GetSize()) > column) node->ElementAt(static_cast<int>(column)).SetValue(key);
    tree->UpdateNode(node);
    return 1;
}

int QdIoConnectionCalcObject::RefreshLineKeyData() {
    // Column 3 is where _BuildLines puts the key data of a line.
    return _RefreshKeyData(m_pLineTree, kLine, 3, m_kind.lineObject, m_kind.lineInstance);
}

// Offered for inputs only, since the output function rows are built without the key-data column 2.
// The address must match the function address in kInputKind.
int InputQdConnectionCalcObject::RefreshFunctionKeyData() {
    return _RefreshKeyData(FunctionTree(), kFunction, 2, 0x509E, 0xA1FF);
}
