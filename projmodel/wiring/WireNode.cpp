/*
 * Keeps a point's wires as a list of records and shows them in the rows of the tree list. Every
 * wire is recorded twice, at its source and at its destination: adding takes one AddWireTo call
 * per end, while RemoveWire and SetRowWireType can carry a change over to the partner. A removed
 * record stays as a hole with handle 0 until the last wire goes and the list is cleared. The
 * search, expansion and program methods walk from the node they are called on through its later
 * siblings, so they need the head of a chain to cover it all.
 */
#include "projmodel/wiring/WireNode.h"

#include "corelib/COleException.h"
#include "projmodel/wiring/ZentarWireing.h"

namespace {
constexpr DWORD kImageSourceEnd = 32;       // column 1 image of a wire seen from its source
constexpr DWORD kImageDestinationEnd = 33;  // ... and from its destination
constexpr DWORD kNoImage = static_cast<DWORD>(-1);
}  // namespace

WireNode::WireNode() = default;

// A wire limit above 0 gives the node the drag attribute and a help id; branches and extra rows
// pass 0 and get neither. Each node holds its own reference on variables, which the destructor
// gives back.
WireNode::WireNode(ZentarWireing* owner, IKor3Variables* variables, const std::string& name, int image, int handle,
                   int group, uint16_t wireLimit, int singleWire)
    : m_nSingleWire(singleWire),
      m_nGroup(group),
      m_nHandle(handle),
      m_nWireLimit(wireLimit),
      m_pVariables(variables),
      m_pOwner(owner) {
    SetSize(3);
    SetText(0, name);
    SetAttr(0, kAttrImage, static_cast<DWORD>(image));
    if (m_pVariables) m_pVariables->AddRef();
    if (wireLimit != 0) {
        SetAttr(0, kAttrDrag, 2);
        if (handle != 0 && m_pVariables) {
            TqlVariant v;
            if (SUCCEEDED(m_pVariables->GetVarHandleAttribute(handle, ATTR_HelpId, v))) {
                // The attribute may not convert to a number. The node then has no help id, as with
                // the values 0 and -1.
                try {
                    const int help = static_cast<int>(v);
                    if (help != 0 && help != -1) SetAttr(0, kAttrHelpId, static_cast<DWORD>(help));
                } catch (const COleException&) {
                }
            }
        }
    }
}

// Wires are not taken down here. Partners in the other tree would keep pointers to this node, so a
// wired point must be unwired before it is deleted on its own.
WireNode::~WireNode() {
    // Children first, while this node's variables are still held.
    while (GetChild()) delete GetChild();
    if (m_pVariables) m_pVariables->Release();
}

// Holes are skipped, so the result can be smaller than the list: after one of three wires is
// removed it is 2, while the list still has 3 records.
int WireNode::GetWireCount() const {
    int count = 0;
    for (const WireData& w : m_aWires)
        if (w.m_nOtherHandle != 0) ++count;
    return count;
}

// Branches and extra rows have limit 0 and are refused here, as is a point locked by a single-wire
// partner.
int WireNode::CanTakeWire() const {
    return m_nHandle != 0 && GetWireCount() < m_nWireLimit && m_nLocked != 1 ? 1 : 0;
}

// Both ends must have room. A single-wire source also needs a destination without wires, and a
// second wire between the same two points is refused by comparing handles.
int WireNode::CanWireTo(const WireNode* destination) const {
    if (!destination || !CanTakeWire() || !destination->CanTakeWire()) return 0;
    if (m_nSingleWire == 1 && destination->GetWireCount() > 0) return 0;
    if (destination->m_nLocked == 1) return 0;
    for (const WireData& w : m_aWires)
        if (w.m_nOtherHandle != 0 && w.m_nOtherHandle == destination->m_nHandle) return 0;
    return 1;
}

std::string WireNode::GetUserAddress() const {
    if (!m_pVariables) return {};
    TqlVariant v;
    if (FAILED(m_pVariables->GetVarHandleAttribute(m_nHandle, ATTR_cvxUserAddr, v))) return {};
    return v.GetText();
}

// Changes the display columns only, never the records. A null other empties the address column.
void WireNode::ShowWire(WireNode* other, int sourceSide, uint16_t wireType) {
    SetText(1, other ? other->GetUserAddress() : std::string());
    SetAttr(1, kAttrImage, sourceSide ? kImageSourceEnd : kImageDestinationEnd);
    SetAttr(1, kAttrChanged, 1);
    SetText(2, ZentarWireing::GetWireTypeText(wireType, 0));
    SetAttr(2, kAttrChanged, 1);
}

// Writes this end only; the caller makes the matching call on other. The first wire goes on the
// point's own row, each later one on a new child row: a third wire, for example, becomes record 2
// and is shown by a child row with wire index 2. Just the limit is checked, so CanWireTo has to be
// asked beforehand about locks and duplicates.
int WireNode::AddWireTo(WireNode* other, int sourceSide, uint16_t wireType) {
    if (!other || GetWireCount() >= m_nWireLimit) return 0;
    const bool first = GetWireCount() == 0;
    const int n = static_cast<int>(m_aWires.size());
    m_aWires.push_back({wireType, other->m_nHandle, other});
    SetAttr(0, kAttrExpanded, 1);
    if (first && m_nWireIndex == -1) {
        ShowWire(other, sourceSide, wireType);
        m_nWireIndex = n;
    } else {
        auto* row = new WireNode(m_pOwner, m_pVariables, "", -1, m_nHandle, 0, 0, 0);
        row->ShowWire(other, sourceSide, wireType);
        row->m_nWireIndex = n;
        AddChild(row);
    }
    // The lock makes CanTakeWire refuse further wires at the other end until RemoveWire clears it.
    if (first && m_nSingleWire == 1) other->m_nLocked = 1;
    return 1;
}

WireNode* WireNode::ChildWithWireIndex(int index) {
    for (WireNode* c = FirstChild(); c; c = c->Next())
        if (c->m_nWireIndex == index) return c;
    return nullptr;
}

// Returns 0 when there is nothing to remove: index -1, an empty list or a hole. Clearing the
// handle instead of erasing the record keeps the indexes held by the other rows valid.
int WireNode::RemoveWire(int index, int both) {
    if (index == -1 || m_aWires.empty()) return 0;
    if (index < 0 || index >= static_cast<int>(m_aWires.size())) throw CInvalidArgException();
    if (m_aWires[static_cast<size_t>(index)].m_nOtherHandle == 0) return 0;
    const WireData removed = m_aWires[static_cast<size_t>(index)];
    m_aWires[static_cast<size_t>(index)].m_nOtherHandle = 0;

    if (index == m_nWireIndex) {
        // The own row has to show a wire as long as one is left, because IsWired looks only at
        // that row's index. So the first extra row moves up: with records 0, 1 and 2, removing 0
        // puts wire 1 on the own row, deletes its child row and leaves the row of wire 2 as it is.
        WireNode* up = GetWireCount() > 0 ? FirstChild() : nullptr;
        while (up && up->m_nWireLimit != 0) up = up->Next();  // only extra rows carry further wires
        if (up) {
            SetText(1, up->Text(1));
            SetAttr(1, kAttrImage, up->Attr(1, kAttrImage));
            SetText(2, up->Text(2));
            SetAttr(1, kAttrChanged, 1);
            SetAttr(2, kAttrChanged, 1);
            m_nWireIndex = up->m_nWireIndex;
            delete up;
        } else {
            SetText(1, "");
            SetText(2, "");
            SetAttr(1, kAttrChanged, 1);
            SetAttr(2, kAttrChanged, 1);
            SetAttr(1, kAttrImage, kNoImage);
            m_nWireIndex = -1;
        }
    } else {
        WireNode* row = ChildWithWireIndex(index);
        if (!row) return 0;
        delete row;
    }
    if (m_nSingleWire == 1 && removed.m_pOther) removed.m_pOther->m_nLocked = 0;
    if (both == 1 && removed.m_pOther) {
        WireNode* other = removed.m_pOther;
        if (other->m_aWires.empty()) {
            if (WireNode* parent = other->Parent()) parent->RemoveWire(other->m_nWireIndex, 1);
        } else {
            // The mirror record is found by node pointer, since the two ends number their wires
            // independently. Passing 0 for both keeps the removal from coming back to this node.
            for (size_t j = 0; j < other->m_aWires.size(); ++j)
                if (other->m_aWires[j].m_pOther == this && other->m_aWires[j].m_nOtherHandle != 0)
                    other->RemoveWire(static_cast<int>(j), 0);
        }
    }
    // Without wires the holes are no longer needed, and the next wire starts again at record 0.
    if (GetWireCount() == 0) m_aWires.clear();
    return 1;
}

// The rows below go first. If the own row's wire went first, RemoveWire would move an extra row's
// wire up, and the point would end up still wired.
void WireNode::RemoveAllWires() {
    for (WireNode* c = FirstChild(); c;) {
        WireNode* next = c->Next();  // a removal may delete the child row
        c->RemoveAllWires();
        c = next;
    }
    if (m_nWireIndex == -1) return;
    if (m_pOwner) m_pOwner->CountRemovedWire();
    // An extra row's wire is held by its point, which deletes the row with it.
    WireNode* holder = Holder();
    // For an extra row this call deletes the node itself, so nothing may use its members
    // afterwards.
    holder->RemoveWire(m_nWireIndex, 1);
}

// The record is changed at the row's holder, so an extra row changes its point's list. The partner
// is looked up by handle, and its record that points back gets the same type; the inner call
// passes propagate 0, which ends the recursion. The first match is enough because CanWireTo
// refuses a second wire between the same points.
void WireNode::SetRowWireType(WireNode* row, uint16_t wireType, int propagate) {
    if (!row || row->m_nWireIndex == -1) return;
    WireNode* holder = row->Holder();
    const int index = row->m_nWireIndex;
    if (index < 0 || index >= static_cast<int>(holder->m_aWires.size())) throw CInvalidArgException();
    WireData& record = holder->m_aWires[static_cast<size_t>(index)];
    record.m_nWireType = wireType;
    row->SetText(2, ZentarWireing::GetWireTypeText(wireType, 0));
    row->SetAttr(2, kAttrChanged, 1);
    if (propagate != 1 || !m_pOwner) return;
    WireNode* partner = nullptr;
    if (WireNode* in = m_pOwner->GetInputEvents()) partner = in->FindByHandle(record.m_nOtherHandle, 1);
    if (!partner)
        if (WireNode* out = m_pOwner->GetOutputEvents()) partner = out->FindByHandle(record.m_nOtherHandle, 1);
    if (partner && partner->m_aWires.empty()) partner = partner->Parent();
    if (!partner || partner->m_aWires.empty()) return;
    for (size_t j = 0; j < partner->m_aWires.size(); ++j) {
        if (partner->m_aWires[j].m_nOtherHandle != holder->m_nHandle) continue;
        const int wj = static_cast<int>(j);
        WireNode* shown = partner->m_nWireIndex == wj ? partner : partner->ChildWithWireIndex(wj);
        if (shown) SetRowWireType(shown, wireType, 0);
        return;
    }
}

// Each node writes itself as the source of its wires, so this belongs on the source tree. Extra
// rows have no records and add nothing, and the walk ends at the first node without variables.
void WireNode::AppendWireProgram(CByteArray& program) {
    for (WireNode* n = this; n && n->m_pVariables; n = n->Next()) {
        if (WireNode* c = n->FirstChild()) c->AppendWireProgram(program);
        for (const WireData& w : n->m_aWires) {
            if (w.m_nOtherHandle == 0) continue;
            n->m_pVariables->CodeAddress(n->m_nHandle, program);
            n->m_pVariables->CodeCommand(ZentarWireing::kCommandWire, program);
            // The type takes two bytes, the first being 0, so only its low byte is stored: type 14
            // becomes 00 0E.
            program.push_back(0x00);
            program.push_back(static_cast<BYTE>(w.m_nWireType & 0xFF));
            n->m_pVariables->CodeAddress(w.m_nOtherHandle, program);
            n->m_pVariables->CodeCommand(ZentarWireing::kCommandEnd, program);
        }
    }
}

// A node is tested before its children, so a point is found ahead of its extra rows, which carry
// the same handle.
WireNode* WireNode::FindByHandle(int handle, int recursive) {
    for (WireNode* n = this; n; n = n->Next()) {
        if (n->m_nHandle == handle) return n;
        if (recursive)
            if (WireNode* c = n->FirstChild())
                if (WireNode* found = c->FindByHandle(handle, 1)) return found;
    }
    return nullptr;
}

WireNode* WireNode::FindByAddress(const RegistryIdType* address, int recursive) {
    int handle = 0;
    if (!m_pVariables || FAILED(m_pVariables->GetVarHandle(address, handle)) || handle == 0) return nullptr;
    return FindByHandle(handle, recursive);
}

WireNode* WireNode::FindByNodeType(int group, int recursive) {
    for (WireNode* n = this; n; n = n->Next()) {
        if (n->m_nGroup == group) return n;
        if (recursive)
            if (WireNode* c = n->FirstChild())
                if (WireNode* found = c->FindByNodeType(group, 1)) return found;
    }
    return nullptr;
}

// The chain argument may be any top-level node, as the comparison starts from its head. Extra rows
// count as part of the tree through their parents.
int WireNode::IsInTree(const WireNode* chain, const WireNode* node) {
    if (!chain || !node) return 0;
    // A node is in the tree when walking up from it reaches a top-level
    // node of the chain.
    const WireNode* top = node;
    while (top->Parent()) top = top->Parent();
    for (const WireNode* n = static_cast<const WireNode*>(const_cast<WireNode*>(chain)->FindHead()); n; n = n->Next())
        if (n == top) return 1;
    return 0;
}

int WireNode::HasWires() const {
    if (IsWired()) return 1;
    for (WireNode* c = FirstChild(); c; c = c->Next())
        if (c->HasWires()) return 1;
    return 0;
}

// The new variables are referenced before the old ones are released, so two nodes sharing one
// object cannot drop its last reference. The copied records point to the original's partners,
// whose records still point back to the original. The single-wire flag, the lock and the expand
// request are not taken over.
void WireNode::CopyFrom(const WireNode& other) {
    if (other.m_pVariables) other.m_pVariables->AddRef();
    if (m_pVariables) m_pVariables->Release();
    m_pVariables = other.m_pVariables;
    m_pOwner = other.m_pOwner;
    m_nHandle = other.m_nHandle;
    m_nGroup = other.m_nGroup;
    m_nWireLimit = other.m_nWireLimit;
    m_nWireIndex = other.m_nWireIndex;
    TqlNode<>::operator=(static_cast<const TqlArray<TqlRes<std::string>>&>(other));
    m_aWires = other.m_aWires;
}

// Column attributes and wire records are not compared, so two rows that count as equal may still
// differ in them.
int WireNode::IsEqual(const WireNode& other) const {
    if (m_nHandle != other.m_nHandle || m_nGroup != other.m_nGroup || m_nWireLimit != other.m_nWireLimit ||
        m_nWireIndex != other.m_nWireIndex || GetSize() != other.GetSize())
        return 0;
    auto& me = const_cast<WireNode&>(*this);
    auto& them = const_cast<WireNode&>(other);
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (me.ElementAt(i).GetValue() != them.ElementAt(i).GetValue()) return 0;
    return 1;
}

// Only notes the request, which ApplyExpandRequest carries out: 1 expands, 2 collapses, and
// another value such as the initial -1 leaves the row alone.
void WireNode::SetExpandRequest(int request, int recursive) {
    for (WireNode* n = this; n; n = n->Next()) {
        n->m_nExpandRequest = request;
        if (recursive)
            if (WireNode* c = n->FirstChild()) c->SetExpandRequest(request, 1);
    }
}

// Works from the bottom up, so a wired point marks itself and the branches above it, up to the
// level of the call. Extra rows are passed over because of their limit 0; their point is marked
// instead. Nodes without wires keep their earlier request.
int WireNode::MarkWiredPaths() {
    int found = 0;
    for (WireNode* n = this; n; n = n->Next()) {
        int below = 0;
        if (WireNode* c = n->FirstChild()) below = c->MarkWiredPaths();
        const bool wired = n->m_nHandle != 0 && n->m_nWireLimit != 0 && n->IsWired();
        if (wired || below) {
            n->m_nExpandRequest = 1;
            found = 1;
        }
    }
    return found;
}

void WireNode::ApplyExpandRequest() {
    for (WireNode* n = this; n; n = n->Next()) {
        if (n->m_nExpandRequest == 1) n->SetAttr(0, kAttrExpanded, 1);
        if (n->m_nExpandRequest == 2) n->SetAttr(0, kAttrExpanded, 0);
        if (WireNode* c = n->FirstChild()) c->ApplyExpandRequest();
    }
}
