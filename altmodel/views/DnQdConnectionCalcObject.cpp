/*
 * Shows live DeviceNet data in a tree and four lamps. The tree is built from the assembly tables
 * that the registry's send and receive types select, and each item stores in its column the class,
 * kind, table and record needed to find its value later. OnAttributeChange passes a changed row to
 * the GUI thread, where ApplyChange stores the new words or bits and _Refresh repaints the visible
 * items of that class. SetOnline acquires and releases the publishers, and without them the lamps
 * are painted grey.
 */
#include "altmodel/views/DnQdConnectionCalcObject.h"

#include "altmodel/calc/QdGuiThread.h"
#include "altmodel/views/DnQdAssemblyTables.h"
#include "corelib/CoreInterfaceIds.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/ILed.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <cstdio>
#include <list>

namespace {

constexpr uint32_t kFamily = 0x378;
// The first number is the row that _Read takes and ApplyChange switches on, so the rows must keep
// their numbers. A row added after 10 also needs the limit in OnAttributeChange raised.
const CalcPublisherItem kDnTable[] = {
    {0, 0, 0, 28, 32000, kFamily, {0x502E, 0x2048, 0, 0, 0}},   // Devicenet.MacID
    {1, 0, 0, 28, 32000, kFamily, {0x502E, 0x202C, 0, 0, 0}},   // Devicenet.BaudRate
    {2, 0, 0, 28, 32000, kFamily, {0x502E, 0x235C, 0, 0, 0}},   // Devicenet.DNMasterSendFABType
    {3, 0, 0, 28, 32000, kFamily, {0x502E, 0x235A, 0, 0, 0}},   // Devicenet.DNMasterReceiveFABType
    {4, 1, 1, 28, 32000, kFamily, {0x502E, 0x2357, 0, 0, 0}},   // Devicenet.DNFABMasterSentBlock
    {5, 1, 1, 28, 32000, kFamily, {0x502E, 0x2356, 0, 0, 0}},   // Devicenet.DNFABMasterReceiveBlock
    {6, 1, 1, 28, 32000, kFamily, {0x502E, 0x216E, 0, 0, 0}},   // Devicenet.AllocationChoice
    {7, 1, 1, 28, 32000, kFamily, {0x502E, 0x218D, 0, 0, 0}},   // Devicenet.NetworkStatus
    {8, 1, 1, 28, 32000, kFamily, {0x502E, 0x218E, 0, 0, 0}},   // Devicenet.ModuleStatus
    {9, 1, 1, 28, 32000, kFamily, {0x509E, 0x23AB, 0, 0, 0}},   // InputFunction.StatusBitmap
    {10, 1, 1, 28, 32000, kFamily, {0x50A3, 0x23AB, 0, 0, 0}},  // OutputFunction.StatusBitmap
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
const RegistryIdType kReceiveType[5] = {0x502E, 0x235A, 0, 0, 0};
const RegistryIdType kSendType[5] = {0x502E, 0x235C, 0, 0, 0};
const RegistryIdType kInputFunction[5] = {0x509E, 0xA1FF, 0, 0, 0};
const RegistryIdType kOutputFunction[5] = {0x50A3, 0x9BFF, 0, 0, 0};
constexpr RegistryIdType kDeviceNetLineMap = 0x2354;

// COLORREF keeps red in the lowest byte, so 0x0000FF is red and 0x00FFFF is yellow.
constexpr COLORREF kGrey = 0xC0C0C0, kGreen = 0x00FF00, kRed = 0x0000FF, kYellow = 0x00FFFF;

// The caller must attach the returned node to the tree, since _DeleteTree frees nodes by way of
// m_pFirst. The four attributes are what _Refresh later uses to find the item's value.
TqlNode<>* NewItem(const std::string& caption, DWORD itemClass, DWORD kind, DWORD table, DWORD record) {
    auto* node = new TqlNode<>;
    TqlRes<std::string> column(caption);
    column.SetAttribute(DnQdConnectionCalcObject::kKeyClass, itemClass);
    column.SetAttribute(DnQdConnectionCalcObject::kKeyKind, kind);
    column.SetAttribute(DnQdConnectionCalcObject::kKeyTable, table);
    column.SetAttribute(DnQdConnectionCalcObject::kKeyRecord, record);
    node->Add(column);
    return node;
}

// The two 16-bit halves of a 32-bit status word exchanged.
uint32_t Swapped(uint32_t v) { return (v << 16) | (v >> 16); }

}  // namespace

DnQdConnectionCalcObject::DnQdConnectionCalcObject() { m_strClassName = "DnQdConnectionCalcObject"; }

DnQdConnectionCalcObject::~DnQdConnectionCalcObject() {
    // The control is emptied before the nodes it was loaded from are deleted.
    if (m_pTree) m_pTree->RemoveAllData();
    _DeleteTree();
}

int DnQdConnectionCalcObject::Invoke() {
    // A nonzero result means this call must not go on; it returns without _ExitInvoke, which
    // belongs to a successful entry.
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable && m_pIRegistry) _AquirePublishers(kDnTable);
    _ExitInvoke();
    return 1;
}

void DnQdConnectionCalcObject::SetOnline(int active) {
    // Tested against the old m_bActive, so the rebuild happens just when going from online to
    // offline. It removes the value prefixes that _Refresh put into the captions.
    if (m_bActive && !active && m_pTree) SetTreeControl(m_pTree);  // fresh captions and images
    m_bActive = active;
    if (active == 1) {
        if (!m_pPublisherTable && m_pIRegistry) _AquirePublishers(kDnTable);
    } else if (m_pPublisherTable) {
        _ReleasePublishers();
    }
    // Comes last because the lamp colours depend on whether the publisher table exists: after a
    // release they turn grey.
    _PaintLamps();
}

void DnQdConnectionCalcObject::SetTreeControl(ITreeList* tree) {
    m_pTree = tree;
    if (!m_pTree) return;
    // The control must let go of the old nodes before _BuildTree deletes them.
    m_pTree->RemoveAllData();
    _BuildTree();
    if (m_pFirst) m_pTree->LoadTree(*m_pFirst);
}

void DnQdConnectionCalcObject::SetNetworkStatusLed(ILed* led) {
    m_pNetworkLed = led;
    _PaintStatusLamp(m_pNetworkLed, 7, false);
}

void DnQdConnectionCalcObject::SetModuleStatusLed(ILed* led) {
    m_pModuleLed = led;
    _PaintStatusLamp(m_pModuleLed, 8, true);
}

void DnQdConnectionCalcObject::SetAllocationLeds(IViewkit* polled, IViewkit* explicitLamp) {
    auto led = [](IViewkit* control) -> ILed* {
        void* found = nullptr;
        if (!control || FAILED(control->QueryInterface(IID_ILed, &found))) return nullptr;
        return static_cast<ILed*>(found);
    };
    m_pPolledLed = led(polled);
    m_pExplicitLed = led(explicitLamp);
    _PaintAllocationLamps();
}

void DnQdConnectionCalcObject::OnTreeExpand() {
    if (!m_bActive) return;
    // _Refresh handles visible items only, so items that were inside a closed branch still have
    // old values. The classes are 0 sent, 1 received, 2 input functions and 3 output functions.
    for (int c = 0; c < 4; ++c) _Refresh(c);
}

std::string DnQdConnectionCalcObject::GetCommandCodeText(uint16_t code) { return qd::AssemblyCodeText(1, code); }
std::string DnQdConnectionCalcObject::GetResponseCodeText(uint16_t code) { return qd::AssemblyCodeText(2, code); }
std::string DnQdConnectionCalcObject::GetOutputSelectText(uint16_t code) { return qd::AssemblyCodeText(3, code); }
std::string DnQdConnectionCalcObject::GetInputSelectText(uint16_t code) { return qd::AssemblyCodeText(4, code); }

void DnQdConnectionCalcObject::_DeleteTree() {
    if (m_pFirst) m_pFirst->DeleteMeAndMySiblings();
    m_pFirst = nullptr;
}

void DnQdConnectionCalcObject::_BuildTree() {
    _DeleteTree();
    // Type 0 is used for a side whose type cannot be read, so the tree still gets both branches.
    int receive = 0, send = 0;
    if (m_pIRegistry) {
        TqlVariant v;
        RegistryIdType a[5];
        std::copy(kReceiveType, kReceiveType + 5, a);
        if (m_pIRegistry->GetAttribute(a, ATTR_cvxValue, v) == S_OK) receive = static_cast<uint16_t>(static_cast<int>(v));
        std::copy(kSendType, kSendType + 5, a);
        if (m_pIRegistry->GetAttribute(a, ATTR_cvxValue, v) == S_OK) send = static_cast<uint16_t>(static_cast<int>(v));
    }
    _BuildBranch(1, receive);
    _BuildBranch(0, send);
}

void DnQdConnectionCalcObject::_BuildBranch(int direction, int type) {
    const int tableNumber = qd::AssemblyTableNumber(direction, type);
    const std::vector<qd::AssemblyRecord>* table = qd::AssemblyTable(tableNumber);
    // A type outside the tables leaves this branch out, and the other one is still built.
    if (!table || table->empty()) return;
    const auto side = static_cast<DWORD>(direction);
    TqlNode<>* header = NewItem((*table)[0].caption, side, 7, static_cast<DWORD>(tableNumber), 0);
    if (!m_pFirst) m_pFirst = header;
    else m_pFirst->FindTail()->InsertAfter(header);
    TqlNode<>* previous = header;
    uint16_t previousLevel = (*table)[0].level;
    for (size_t i = 1; i < table->size(); ++i) {
        const qd::AssemblyRecord& r = (*table)[i];
        TqlNode<>* node = NewItem(r.caption, side, static_cast<DWORD>(r.kind), static_cast<DWORD>(tableNumber),
                                  static_cast<DWORD>(i));
        // Places the node by comparing levels. A word (1) after the header (0) becomes its child,
        // and a bit (2) after a word becomes the word's child. The next word after a bit goes
        // behind the bit's parent, beside the earlier word. One step up is enough because the
        // levels go back only from 2 to 1.
        if (r.level == previousLevel) previous->InsertAfter(node);
        else if (r.level < previousLevel) {
            TqlNode<>* parent = previous->GetParent();
            if (parent) parent->InsertAfter(node);
            else previous->InsertAfter(node);
        } else {
            previous->AddChild(node);
        }
        previous = node;
        previousLevel = r.level;
        if (r.kind == 1 || r.kind == 2) _AddFunctions(node, r.kind, r.dnBit);
    }
}

void DnQdConnectionCalcObject::_AddFunctions(TqlNode<>* parent, int kind, uint16_t dnBit) {
    if (!m_pIRegistry) return;
    const RegistryIdType* templ = kind == 1 ? kInputFunction : kOutputFunction;
    for (unsigned short i = 0; i < 32; ++i) {
        RegistryIdType address[5] = {};
        // An instance that cannot be converted or read is skipped, and the search goes on with the
        // next of the 32.
        if (m_pIRegistry->ConvertInstance(templ, address, i) != S_OK) continue;
        TqlVariant name, map;
        if (m_pIRegistry->GetAttribute(address, ATTR_cvxAbbrevName, name) != S_OK) continue;
        RegistryIdType mapAddress[5] = {address[0], address[1], kDeviceNetLineMap, 0, 0};
        if (m_pIRegistry->GetAttribute(mapAddress, ATTR_cvxValue, map) != S_OK) continue;
        // The map value counts from 1: DeviceNet bit 5 matches a map value of 6, and 0 matches no
        // bit.
        if (static_cast<int>(map) != dnBit + 1) continue;
        // Input functions get class 2 and kind 3, output functions class 3 and kind 4. The
        // instance i is stored as the record, and _Refresh uses it as the bit number in the status
        // bitmap.
        parent->AddChild(NewItem(name.GetText(), kind == 1 ? 2 : 3, kind == 1 ? 3 : 4, 0, i));
    }
}

HRESULT DnQdConnectionCalcObject::OnAttributeChange(AttributeIdEnum, ULONG row) {
    if (!m_bActive) return S_OK;
    if (row > 10) return E_FAIL;
    // Tree and lamps are changed on the GUI thread, so the notification just passes the row on.
    qd::RunOnGuiThread(m_poster, [this, row] { ApplyChange(row); });
    return S_OK;
}

HRESULT DnQdConnectionCalcObject::ApplyChange(ULONG row) {
    // Tested again because the object may have gone offline between the notification and this
    // call.
    if (!m_bActive) return S_OK;
    switch (row) {
    // Changes of these rows are accepted without work; the block types take effect when the tree
    // is next built.
    case 0: case 1: case 2: case 3: return S_OK;
    case 4:
        _ReadBlock(4, m_sent);
        _Refresh(0);
        return S_OK;
    case 5:
        _ReadBlock(5, m_received);
        _Refresh(1);
        return S_OK;
    case 6: _PaintAllocationLamps(); return S_OK;
    case 7: _PaintStatusLamp(m_pNetworkLed, 7, false); return S_OK;
    case 8: _PaintStatusLamp(m_pModuleLed, 8, true); return S_OK;
    case 9:
    case 10: {
        unsigned int v = 0;
        // A failed read counts as 0, which clears the bits shown. The halves are then exchanged:
        // 0x00010002 becomes 0x00020001, so instance 0 is found in bit 16 of the value as read.
        if (!_Read(static_cast<unsigned>(row), v, ATTR_cvxValue)) v = 0;
        (row == 9 ? m_inputBits : m_outputBits) = Swapped(v);
        _Refresh(row == 9 ? 2 : 3);
        return S_OK;
    }
    default: return E_FAIL;
    }
}

// A block is four big-endian words. A shorter value is refused (the words
// read as zero) and traced; only the first eight bytes of a longer one count.
void DnQdConnectionCalcObject::_ReadBlock(unsigned row, std::array<uint16_t, 4>& words) {
    words.fill(0);
    TqlVariant v;
    if (!_Read(row, v, ATTR_cvxValue)) return;
    // Two byte array forms are accepted; another variant type gives null and is refused like a
    // short block.
    const CByteArray* bytes = v.vt == VT_TQLBYTEARRAY ? v.pTqlBytes : v.vt == (VT_ARRAY | VT_UI1) ? &v.parray : nullptr;
    if (!bytes || bytes->size() < 8) {
        tqlTraceDlg::PostMsg("[DnQdConnectionCalcObject] assembly block of %u bytes refused (8 expected)",
                             bytes ? static_cast<unsigned>(bytes->size()) : 0u);
        return;
    }
    // The first byte of each pair is the high one: 0x12, 0x34 gives 0x1234.
    for (size_t k = 0; k < 4; ++k)
        words[k] = static_cast<uint16_t>(((*bytes)[2 * k] << 8) | (*bytes)[2 * k + 1]);
}

void DnQdConnectionCalcObject::_Refresh(int itemClass) {
    if (!m_pTree) return;
    std::list<TqlNode<>*> visible;
    m_pTree->GetVisibleList(visible);
    for (TqlNode<>* item : visible) {
        if (!item || item->GetSize() == 0) continue;
        TqlRes<std::string>& column = item->ElementAt(0);
        if (static_cast<int>(column.GetAttribute(kKeyClass)) != itemClass) continue;
        const DWORD kind = column.GetAttribute(kKeyKind);
        const DWORD oldImage = column.GetAttribute(3);
        DWORD image = oldImage;
        std::string caption = column.GetValue();
        if (kind == 0 || kind == 1 || kind == 2 || kind == 5 || kind == 6) {
            const std::vector<qd::AssemblyRecord>* table = qd::AssemblyTable(static_cast<int>(column.GetAttribute(kKeyTable)));
            const DWORD index = column.GetAttribute(kKeyRecord);
            if (!table || index >= table->size()) continue;
            const qd::AssemblyRecord& r = (*table)[index];
            // Guards the lookup below: the record must belong to the side being refreshed, and its
            // word must lie within the four stored.
            if (r.direction != itemClass || r.word > 3) continue;
            const std::array<uint16_t, 4>& words = itemClass == 0 ? m_sent : m_received;
            // With the word 0x00A0, firstBit 4 and mask 15 the value is 10.
            const uint16_t value = static_cast<uint16_t>((words[r.word] >> r.firstBit) & r.mask);
            char prefix[96];
            if (r.mask == 1) {
                image = value ? kSet : kClear;
            } else if (r.kind == 5) {
                image = kCode;
                std::snprintf(prefix, sizeof prefix, "[%d - %s] ", value, qd::AssemblyCodeText(r.codeTable, value).c_str());
                // Built from the record's caption and not from the one on display, otherwise each
                // refresh would add another prefix.
                caption = prefix + r.caption;
            } else if (r.kind == 6) {
                image = kGroup;
                std::snprintf(prefix, sizeof prefix, "[%d] ", value);
                caption = prefix + r.caption;
            } else {
                caption = r.caption;
            }
        } else if (kind == 3 && itemClass == 2) {
            // The mask keeps the shift below 32, as a larger one would be undefined for a 32-bit
            // value.
            image = (m_inputBits >> (column.GetAttribute(kKeyRecord) & 31)) & 1 ? kSet : kClear;
        } else if (kind == 4 && itemClass == 3) {
            image = (m_outputBits >> (column.GetAttribute(kKeyRecord) & 31)) & 1 ? kSet : kClear;
        } else if (kind == 7) {
            image = kHeader;
        }
        // Compared before the new caption is stored, so that unchanged items are not redrawn.
        const bool changed = image != oldImage || caption != column.GetValue();
        column.SetAttribute(2, image);
        column.SetAttribute(3, image);
        column.SetValue(caption);
        if (changed) m_pTree->UpdateNode(item);
    }
}

void DnQdConnectionCalcObject::_PaintLamps() {
    _PaintStatusLamp(m_pModuleLed, 8, true);
    _PaintStatusLamp(m_pNetworkLed, 7, false);
    _PaintAllocationLamps();
}

void DnQdConnectionCalcObject::_PaintStatusLamp(ILed* led, unsigned row, bool module) {
    if (!led) return;
    unsigned short value = 1;
    // Without publishers the value stays 1 and the lamp is grey. A failed read gives 0 instead,
    // which takes the default colour, steady green for the module lamp and steady yellow for the
    // network lamp.
    if (m_pPublisherTable && !_Read(row, value, ATTR_cvxValue)) value = 0;
    if (!m_pPublisherTable) value = 1;
    COLORREF colour = module ? kGreen : kYellow;
    bool blink = false;
    switch (value) {
    case 1: colour = kGrey; break;
    // Values 2 and 3 are both green, but the lamps read them in opposite ways: 2 is steady for the
    // module and blinking for the network, 3 the reverse.
    case 2:
        colour = kGreen;
        blink = !module;
        break;
    case 3:
        colour = kGreen;
        blink = module;
        break;
    case 4:
        colour = kRed;
        blink = true;
        break;
    case 5: colour = kRed; break;
    default: break;
    }
    const UINT period = module && (value == 1 || value == 2) ? 1000 : 500;
    led->SetOnColor(colour);
    // Grey is also the off colour, so a blinking lamp changes between its status colour and grey.
    led->SetOffColor(kGrey);
    led->SetBlink(blink ? TRUE : FALSE, period);
}

void DnQdConnectionCalcObject::_PaintAllocationLamps() {
    unsigned int choice = 0;
    // The row is read only while publishers exist; otherwise, or on a failed read, choice is 0 and
    // both lamps are grey.
    const bool known = m_pPublisherTable && _Read(6, choice, ATTR_cvxValue);
    if (!known) choice = 0;
    if (m_pPolledLed) {
        // Bit 1 lights the polled lamp and bit 0 the explicit one, so a choice of 3 lights both.
        m_pPolledLed->SetOnColor(choice & 2 ? kGreen : kGrey);
        m_pPolledLed->SetOffColor(kGrey);
        m_pPolledLed->SetBlink(FALSE, 500);
    }
    if (m_pExplicitLed) {
        m_pExplicitLed->SetOnColor(choice & 1 ? kGreen : kGrey);
        m_pExplicitLed->SetOffColor(kGrey);
        m_pExplicitLed->SetBlink(FALSE, 500);
    }
}
