// A point or branch of the wiring's two trees (sources and destinations).
// Three display columns that the tree list shows: 0 the point's name, 1 the
// user address of the other end of the wire shown on the row, 2 the wire
// type. A point keeps one record per wire; the first wire is shown on the
// point's own row, each further wire on a child row of its own ("extra row":
// same handle, wire limit 0, no records). Records never move, so a row's
// wire index stays valid while other wires come and go.
#pragma once
#include "corelib/IKor3Variables.h"
#include "corelib/TqlNode.h"
#include "platform/wintypes.h"
#include "projmodel/wiring/WireData.h"

#include <cstdint>
#include <string>
#include <vector>

class ZentarWireing;

class WireNode : public TqlNode<> {
public:
    // Column attributes read by the tree list.
    enum : DWORD {
        kAttrImage = 2,
        kAttrSelImage = 3,
        kAttrDisplay = 4,
        kAttrExpanded = 9,
        kAttrDrag = 11,
        kAttrChanged = 12,
        kAttrSort1 = 13,
        kAttrSort2 = 14,
        kAttrHelpId = 16,
    };

    WireNode();
    // A point (wire limit above 0) or a branch; takes a reference of variables.
    WireNode(ZentarWireing* owner, IKor3Variables* variables, const std::string& name, int image, int handle,
             int group, uint16_t wireLimit, int singleWire);
    ~WireNode() override;

    // Tree links as wire nodes (every node of a wiring tree is one).
    WireNode* Next() const { return static_cast<WireNode*>(GetNext()); }
    WireNode* Prev() const { return static_cast<WireNode*>(GetPrev()); }
    WireNode* Parent() const { return static_cast<WireNode*>(GetParent()); }
    WireNode* Tail() { return static_cast<WireNode*>(FindTail()); }
    WireNode* FirstChild() const { return GetChild() ? static_cast<WireNode*>(GetChild()->FindHead()) : nullptr; }

    int IsWired() const { return m_nWireIndex != -1; }
    int GetWireCount() const;
    int CanTakeWire() const;
    // The wire rule seen from this node as the source.
    int CanWireTo(const WireNode* destination) const;
    std::string GetUserAddress() const;

    // Appends a wire record to other; 0 when the limit is reached.
    int AddWireTo(WireNode* other, int sourceSide, uint16_t wireType);
    // Removes record index (and, with both, the other end's mirror record).
    // An index outside the list throws CInvalidArgException.
    int RemoveWire(int index, int both);
    // Removes every wire of this node and of the rows below it.
    void RemoveAllWires();
    // Sets the type of the record a row shows; with propagate also on the
    // other end's row of the same wire.
    void SetRowWireType(WireNode* row, uint16_t wireType, int propagate);
    // Appends one program entry per wire of this chain (children first).
    void AppendWireProgram(CByteArray& program);

    WireNode* FindByHandle(int handle, int recursive);
    WireNode* FindByAddress(const RegistryIdType* address, int recursive);
    WireNode* FindByNodeType(int group, int recursive);
    static int IsInTree(const WireNode* chain, const WireNode* node);
    int HasWires() const;
    void CopyFrom(const WireNode& other);
    int IsEqual(const WireNode& other) const;
    void SetExpandRequest(int request, int recursive);
    // Marks wired points and their ancestors for expansion; 1 when one was found.
    int MarkWiredPaths();
    void ApplyExpandRequest();

    // Column helpers.
    const std::string& Text(int column) { return ElementAt(column).GetValue(); }
    void SetText(int column, const std::string& text) { ElementAt(column).SetValue(text); }
    void SetAttr(int column, DWORD key, DWORD value) { ElementAt(column).SetAttribute(key, value); }
    DWORD Attr(int column, DWORD key) { return ElementAt(column).GetAttribute(key); }
    BOOL HasAttr(int column, DWORD key) {
        DWORD v;
        return ElementAt(column).LookupAttribute(key, v);
    }
    void RemoveAttr(int column, DWORD key) { ElementAt(column).RemoveAttribute(key); }

    std::vector<WireData>& Wires() { return m_aWires; }
    const std::vector<WireData>& Wires() const { return m_aWires; }
    int GetHandle() const { return m_nHandle; }
    int GetGroup() const { return m_nGroup; }
    uint16_t GetWireLimit() const { return m_nWireLimit; }
    void SetWireLimit(uint16_t limit) { m_nWireLimit = limit; }
    int GetWireIndex() const { return m_nWireIndex; }
    int GetSingleWire() const { return m_nSingleWire; }
    void SetSingleWire(int single) { m_nSingleWire = single; }
    int IsLocked() const { return m_nLocked; }
    void SetLocked(int locked) { m_nLocked = locked; }
    int GetExpandRequest() const { return m_nExpandRequest; }
    ZentarWireing* GetOwner() const { return m_pOwner; }
    IKor3Variables* GetVariables() const { return m_pVariables; }

private:
    // Fills columns 1 and 2 of a row with the wire's other end and type.
    void ShowWire(WireNode* other, int sourceSide, uint16_t wireType);
    // The node holding the records a row shows: the row, or its point.
    WireNode* Holder() { return m_aWires.empty() && Parent() && m_nWireLimit == 0 ? Parent() : this; }
    WireNode* ChildWithWireIndex(int index);

    std::vector<WireData> m_aWires;
    int m_nSingleWire = 0;
    int m_nLocked = 0;
    int m_nGroup = 0;
    int m_nHandle = 0;
    int m_nWireIndex = -1;
    uint16_t m_nWireLimit = 0;
    IKor3Variables* m_pVariables = nullptr;
    ZentarWireing* m_pOwner = nullptr;
    int m_nExpandRequest = -1;
};
