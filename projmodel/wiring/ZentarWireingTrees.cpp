// The two trees of the wiring: built from the branch tables and the
// registry's event variables, patched when instances come and go, and the
// searches and views over them.
#include "corelib/COleException.h"
#include "platform/profile.h"
#include "projmodel/wiring/WireBranchTables.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "trace/Utils.h"

#include <vector>

namespace {
// As the group of a table row it means there is nothing to enumerate: _Initialize skips _BuildTree
// for it. As the group of a node it also keeps _BuildTree from clearing that node's new children.
constexpr int kNoVariables = 0xFFFF;
constexpr int kInstanceNode = 256;
constexpr RegistryIdType kInstanceNameItem = 0x2001;
// Temporary attribute for _ResyncGroup: set on each child of the branch, cleared on those still
// enumerated, and removed from the rest once the stale ones are gone.
constexpr DWORD kAttrResyncMark = 800;
constexpr int kDeviceNetObject = 0x502E;

// The flags cross over: tree 0, headed by m_pInputEvents, enumerates variables flagged "Output
// Event", and tree 1 the opposite.
int MaskOf(int tree) { return tree == 0 ? 512 : 256; }  // "Output Event" / "Input Event" data-type flags
// The exact data type a point must have to take wires. The mask alone does not settle this,
// because the enumeration also yields the variables that serve as branches.
int EventTypeOf(int tree) { return tree == 0 ? 6 : 5; }

const tagWirItem* TableOf(int tree, int& size) {
    size = tree == 0 ? kInputEventTableSize : kOutputEventTableSize;
    return tree == 0 ? kInputEventTable : kOutputEventTable;
}

// On failure out keeps the value it came with, so callers preset their default and may ignore the
// result. The conversion throws for a value that is no number, and that counts as a failed read
// too.
bool ReadInt(IKor3Variables* v, int handle, AttributeIdEnum id, int& out) {
    TqlVariant value;
    if (!v || FAILED(v->GetVarHandleAttribute(handle, id, value))) return false;
    try {
        out = static_cast<int>(value);
        return true;
    } catch (const COleException&) {
        return false;
    }
}

bool ReadText(IKor3Variables* v, int handle, AttributeIdEnum id, std::string& out) {
    TqlVariant value;
    if (!v || FAILED(v->GetVarHandleAttribute(handle, id, value))) return false;
    out = value.GetText();
    return true;
}
}  // namespace

int ZentarWireing::_SpecialHandleCase(const tagWirItem& row, EnumDirection) {
    if (row.registryId == kDeviceNetObject) return m_bDeviceNetAvailable;
    return 1;
}

// The handle of a branch node is the registry id of its row, not a variable handle; _AddInstance
// and _AddBranchType find branches by it. Its wire limit is 0, which marks it as a branch when
// empty ones are dropped.
WireNode* ZentarWireing::_MakeWireNode(const tagWirItem& row, int) {
    auto* node = new WireNode(this, m_pVariables, row.name ? row.name : "", row.image, row.registryId, row.group, 0, 0);
    if (row.flags & 0x10) node->SetAttr(0, WireNode::kAttrDisplay, 1);
    return node;
}

// Walks both tables, making a node per named row and filling it through _BuildTree. New branches
// are appended to whatever the heads already hold, so existing trees are not replaced. Returns 0
// without touching them if the program, the registry or the variables are absent.
int ZentarWireing::_Initialize(EnumUserLevel level) {
    if (!m_pWireProgram || !m_pRegistry || !m_pVariables) return 0;
    RevEnum rev{};
    unsigned short baseRev = 0;
    m_pRegistry->GetInterfaceRev(rev, baseRev);
    const int revision = static_cast<int>(rev);
    // Below revision 8 the limit is 3 unless the variable gives its own ATTR_Max. From 8 on the
    // profile sets one limit for all points, and m_bPerVariableLimit = 1 turns the ATTR_Max read
    // off. The bound 0xFFFF is the largest limit that survives the cast to uint16_t in
    // _MakeNewWirePoint.
    if (revision < 8) {
        m_nWireLimit = 3;
        m_bPerVariableLimit = 0;
    } else {
        std::string ini;
        GetINIFileName(ini);
        m_nWireLimit = plat::ProfileIntIn("GENERAL", "MAX_WIRE", 10, 0, 0xFFFF, ini.c_str());
        m_bPerVariableLimit = 1;
    }
    for (int tree = 0; tree < 2; ++tree) {
        int size = 0;
        const tagWirItem* table = TableOf(tree, size);
        const EnumDirection direction = tree == 0 ? kInputEvents : kOutputEvents;
        WireNode*& head = TreeHead(tree);
        // current is the last node placed and the reference for the next row. Depths 0, 1, 1, 0
        // for rows A, B, C, D give: A becomes the head, B a child of A, C a sibling behind B, and
        // D, after one step up to A, a sibling behind A.
        WireNode* current = nullptr;
        WireNode* node = nullptr;
        int currentDepth = 0;
        for (int i = 0; i < size; ++i) {
            const tagWirItem& row = table[i];
            if (row.firstRevision > revision || row.lastRevision < revision) continue;
            if (row.special && !_SpecialHandleCase(row, direction)) continue;
            const bool named = row.name && *row.name;
            if (row.depth > currentDepth) {
                if (named) {
                    node = _MakeWireNode(row, tree);
                    if (current) current->AddChild(node);
                    else if (head) head->FindTail()->InsertAfter(node);
                    else head = node;
                    currentDepth = row.depth;
                }
            } else if (row.depth < currentDepth) {
                currentDepth = row.depth;
                // Climbs one parent however far the depth falls, so the depths in the table have
                // to come back one level at a time.
                current = current ? current->Parent() : nullptr;
                node = _MakeWireNode(row, tree);
                if (current) current->FindTail()->InsertAfter(node);
                else if (head) head->FindTail()->InsertAfter(node);
                else head = node;
            } else if (named) {
                node = _MakeWireNode(row, tree);
                if (current) current->FindTail()->InsertAfter(node);
                else if (head) head->FindTail()->InsertAfter(node);
                else head = node;
            }
            // An unnamed row at the same or a greater depth makes no node: node is still the one
            // of the row before, and the row's variables are added there. After a flattened row
            // there is no such node, and the row is passed over.
            if (!node) continue;
            if (row.sorted) {
                node->SetAttr(0, WireNode::kAttrSort1, 1);
                node->SetAttr(0, WireNode::kAttrSort2, 1);
            }
            if (row.group != kNoVariables)
                _BuildTree(node, static_cast<RegistryIdType>(row.registryId), row.group, tree, row.collapse,
                           row.single, level);
            if (!row.flatten) {
                current = node;
                continue;
            }
            // A flattened row serves to collect its points; they take its place at top level. They
            // are unhooked from node and lose their parent before node is deleted, so they outlive
            // it.
            if (WireNode* child = node->FirstChild()) {
                node->SetChild(nullptr);
                for (WireNode* c = child; c; c = c->Next()) c->SetParent(nullptr);
                if (node == head) {
                    node->InsertAfter(child);
                    head = child;
                } else {
                    head->InsertAfter(child);
                }
                delete node;
                current = head->Tail();
            } else {
                if (node == head) {
                    head = node->Next();
                    current = nullptr;
                } else {
                    current = node->Prev();
                }
                delete node;
            }
            // node has been deleted here; clearing it keeps a following unnamed row from filling
            // it.
            node = nullptr;
        }
        // Branches that found no point of this tree are not shown.
        for (WireNode* n = head; n;) {
            WireNode* next = n->Next();
            // The wire limit tells an empty branch from a point that flattening moved to the top
            // level: the point has no children either, but carries a limit. next is read first and
            // head moved on before the delete, as both would otherwise refer to a deleted node.
            if (!n->FirstChild() && n->GetWireLimit() == 0) {
                if (n == head) head = next;
                delete n;
            }
            n = next;
        }
    }
    return 1;
}

// Enumerates the variables of one registry object and group and has _BuildWireNode hang them under
// node. Returns 1 even if nothing was found; the caller sees that from the missing children.
int ZentarWireing::_BuildTree(WireNode* node, RegistryIdType registryId, int group, int tree, int collapse, int single,
                              EnumUserLevel level) {
    m_nCurrentGroup = group;
    // Set before the first handle is fetched, and not put back on return. _AddInstance and
    // _ResyncGroup set no level of their own.
    m_pVariables->SetXolAdvSysMode(level, static_cast<EnumUserLevelGroup>(1));
    const RegistryIdType start[2] = {registryId, 0};
    int handle = 0, depth = 0;
    HRESULT hr = m_pVariables->GetFirstVarHandle(handle, depth, start, MaskOf(tree), 0, group);
    if (SUCCEEDED(hr) && registryId != 0) hr = m_pVariables->GetNextVarHandle(handle, depth);  // not the object itself
    if (FAILED(hr)) return 1;
    // A second row filling the same node must not take away what an earlier row added.
    WireNode* lastBefore = node->FirstChild() ? node->FirstChild()->Tail() : nullptr;
    // Passed on as added, which _BuildWireNode sets to 1 but does not reset, so it gathers the
    // outcome of all passes of the loop below.
    m_bPointsAdded = 0;
    const int d0 = depth;
    while (SUCCEEDED(hr) && depth >= d0) {
        const int before = handle;
        hr = _BuildWireNode(node, handle, depth, tree, collapse, single, m_bPointsAdded);
        if (handle == before && SUCCEEDED(hr)) break;  // no progress: the enumeration is done
    }
    // With no event found, what this call appended is taken away again, starting behind
    // lastBefore. The test is on the node's own group, not the group argument, which may come from
    // a later unnamed row.
    if (!m_bPointsAdded && node->GetGroup() != kNoVariables) {
        WireNode* n = lastBefore ? lastBefore->Next() : node->FirstChild();
        while (n) {
            WireNode* next = n->Next();
            delete n;
            n = next;
        }
    }
    return 1;
}

// Places the variable at handle and its followers at the same depth under parent, and recurses for
// deeper ones. handle and depth are a shared cursor: on return they stand on the first variable
// above this level, not yet placed, or the result is a failure. Depths 1, 2, 2, 1 give a branch
// with two points, then a sibling of the branch.
HRESULT ZentarWireing::_BuildWireNode(WireNode* parent, int& handle, int& depth, int tree, int collapse, int single,
                                      int& added) {
    const int d0 = depth;
    HRESULT hr = S_OK;
    WireNode* pending = nullptr;  // the last point while it is not yet judged
    int pendingEvent = 0;
    do {
        int isEvent = 0;
        WireNode* p = _AddWirePoint(parent, handle, tree, isEvent, 1);
        p->SetSingleWire(single);
        pending = p;
        pendingEvent = isEvent;
        // Whether p is a branch or a point shows only in the depth of the variable after it, so
        // the cursor moves on before p is judged. If there is no next variable, p stays pending
        // and is judged after the loop.
        hr = m_pVariables->GetNextVarHandle(handle, depth);
        if (FAILED(hr)) break;
        pending = nullptr;
        if (depth > d0) {
            p->SetWireLimit(0);  // p is a branch of the variables below it
            // Counted apart from added, which may already be 1 from an earlier sibling and would
            // then hide that this branch is empty.
            int below = 0;
            hr = _BuildWireNode(p, handle, depth, tree, collapse, single, below);
            if (!below) {
                delete p;
            } else {
                added = 1;
                // A branch with a single child is replaced by that child, made anew from its
                // handle directly under parent. The handle has to be read before p goes. Name rule
                // 0 stops ATTR_ParentOptional from choosing the short user name, since the parent
                // is no longer shown.
                if (collapse == 1 && p->CountChildren() == 1) {
                    const int only = p->FirstChild()->GetHandle();
                    delete p;
                    int event = 0;
                    _AddWirePoint(parent, only, tree, event, 0)->SetSingleWire(single);
                }
            }
            if (FAILED(hr)) break;
        } else if (!isEvent) {
            delete p;
        } else {
            added = 1;
        }
    } while (depth >= d0);
    // The last variable of the enumeration has nothing below it, so it stays only if it is an
    // event itself.
    if (pending) {
        if (!pendingEvent) delete pending;
        else added = 1;
    }
    return hr;
}

// Makes a node that belongs to no tree yet; the caller attaches or deletes it. An unreadable data
// type leaves type at 0, which matches neither event type, so the node counts as no event and gets
// limit 0.
WireNode* ZentarWireing::_MakeNewWirePoint(int handle, int tree, int& isEvent, int nameRule) {
    int type = 0;
    ReadInt(m_pVariables, handle, ATTR_AtomicDataType, type);
    isEvent = type == EventTypeOf(tree) ? 1 : 0;
    uint16_t limit = 0;
    if (isEvent) {
        limit = static_cast<uint16_t>(m_nWireLimit);
        int max = 0;
        if (!m_bPerVariableLimit && ReadInt(m_pVariables, handle, ATTR_Max, max)) limit = static_cast<uint16_t>(max);
    }
    int parentOptional = 0, ignoreParent = 0;
    ReadInt(m_pVariables, handle, ATTR_ParentOptional, parentOptional);
    ReadInt(m_pVariables, handle, ATTR_WireIgnoreParent, ignoreParent);
    std::string name;
    bool named = false;
    // ATTR_WireIgnoreParent selects the user name under either name rule, ATTR_ParentOptional only
    // under rule 1. Otherwise an instance is called by the name stored in the registry, and
    // anything else by its user address.
    if ((parentOptional && nameRule == 1) || ignoreParent) {
        named = ReadText(m_pVariables, handle, ATTR_cvxUserName, name);
    } else {
        RegistryTypeEnum kind{};
        if (SUCCEEDED(m_pVariables->GetVarHandleNodeType(handle, kind)) && static_cast<int>(kind) == kInstanceNode &&
            m_pRegistry) {
            RegistryIdType address[5] = {};
            if (SUCCEEDED(m_pVariables->GetVarHandleRegAddr(handle, address, 5))) {
                // The first two ids of the variable's address pick the instance; the name item
                // below it is read from the registry, not through the variables.
                const RegistryIdType item[4] = {address[0], address[1], kInstanceNameItem, 0};
                TqlVariant value;
                if (SUCCEEDED(m_pRegistry->GetAttribute(item, ATTR_cvxValue, value))) {
                    // A name is kept blank-padded to its length.
                    name = value.GetText();
                    // For "Pump  " the last non-blank is at 3 and the text is cut from 4. For a
                    // text of blanks find_last_not_of gives npos, npos + 1 wraps to 0 and the name
                    // becomes empty; it still counts as named, so the address is not used instead.
                    name.erase(name.find_last_not_of(' ') + 1);
                    named = true;
                }
            }
        }
        if (!named) named = ReadText(m_pVariables, handle, ATTR_cvxUserAddr, name);
    }
    if (!named) name = "?KQZ?";
    // Default for variables without ATTR_UserGroup; _BuildTree and _AddInstance set
    // m_nCurrentGroup before they make points.
    int group = m_nCurrentGroup;
    ReadInt(m_pVariables, handle, ATTR_UserGroup, group);
    return new WireNode(this, m_pVariables, name, -1, handle, group, limit, 0);
}

WireNode* ZentarWireing::_AddWirePoint(WireNode* parent, int handle, int tree, int& isEvent, int nameRule) {
    WireNode* p = _MakeNewWirePoint(handle, tree, isEvent, nameRule);
    if (parent) parent->AddChild(p);
    return p;
}

// Patches both trees with the instances of registryId they do not show yet, for all groups (-1).
// The wire program is not rewritten here, as new rows carry no wires.
int ZentarWireing::AddInstance(RegistryIdType registryId) {
    _AddInstance(registryId, -1, 0);
    _AddInstance(registryId, -1, 1);
    return 1;
}

// Enumerates the object's instances and compares them with the rows of its branch: known ones stay
// untouched with their wires, new ones are built and put in at their place in the enumeration.
// Group and collapse come from the first table row with this id.
int ZentarWireing::_AddInstance(RegistryIdType registryId, int groupFilter, int tree) {
    if (!m_pVariables) return 0;
    int size = 0;
    const tagWirItem* table = TableOf(tree, size);
    const tagWirItem* row = nullptr;
    for (int i = 0; i < size && !row; ++i)
        if (table[i].registryId == static_cast<int>(registryId)) row = &table[i];
    if (!row) return 0;
    m_nCurrentGroup = row->group;
    const RegistryIdType start[2] = {registryId, 0};
    int handle = 0, depth = 0;
    // Asked before the branch is looked up or made, so an object without matching variables leaves
    // no empty branch behind.
    if (FAILED(m_pVariables->GetFirstVarHandle(handle, depth, start, MaskOf(tree), 0, groupFilter))) return 0;
    WireNode*& head = TreeHead(tree);
    WireNode* branch = head ? head->FindByHandle(registryId, 1) : nullptr;
    if (!branch) branch = _AddBranchType(registryId, tree);
    if (!branch) return 0;
    // The last instance met that is in the tree. A new one goes right behind it: with 1 and 3
    // shown and 2 new, 2 is inserted after 1.
    WireNode* anchor = nullptr;
    HRESULT hr = m_pVariables->GetNextVarHandle(handle, depth);
    while (SUCCEEDED(hr) && depth >= 1) {
        RegistryTypeEnum kind{};
        // Steps over everything that is not an instance, which includes the variables below an
        // instance already shown.
        if (FAILED(m_pVariables->GetVarHandleNodeType(handle, kind)) || static_cast<int>(kind) != kInstanceNode) {
            hr = m_pVariables->GetNextVarHandle(handle, depth);
            continue;
        }
        WireNode* present = branch->FirstChild() ? branch->FirstChild()->FindByHandle(handle, 1) : nullptr;
        if (present) {
            anchor = present;
            hr = m_pVariables->GetNextVarHandle(handle, depth);
            continue;
        }
        int isEvent = 0;
        WireNode* p = _MakeNewWirePoint(handle, tree, isEvent, 1);
        const int instanceDepth = depth;
        // As in _BuildWireNode, the next depth decides whether p has variables below it. From here
        // the cursor is already past p, so the continue for a dropped p must not advance it again.
        hr = m_pVariables->GetNextVarHandle(handle, depth);
        bool keep = false;
        if (FAILED(hr) || depth <= instanceDepth) {
            keep = isEvent != 0;
        } else if (WireNode* known = branch->FirstChild() ? branch->FirstChild()->FindByHandle(handle, 1) : nullptr) {
            while (SUCCEEDED(hr) && depth > instanceDepth) hr = m_pVariables->GetNextVarHandle(handle, depth);
            // The instance is shown already, but collapsed: its row carries the handle of its only
            // point, so the search by instance handle missed it. The variables below it are
            // skipped and p is dropped; otherwise the point would appear twice.
            anchor = known;
        } else {
            p->SetWireLimit(0);
            int added = 0;
            hr = _BuildWireNode(p, handle, depth, tree, row->collapse, 0, added);
            keep = added != 0;
            if (keep && row->collapse == 1 && p->CountChildren() == 1) {
                const int only = p->FirstChild()->GetHandle();
                delete p;
                int event = 0;
                p = _MakeNewWirePoint(only, tree, event, 0);
            }
        }
        if (!keep) {
            delete p;
            continue;
        }
        if (anchor) anchor->InsertAfter(p);
        else branch->AddChild(p);
        anchor = p;
    }
    return 1;
}

// Makes the missing top-level branch of an object at its place in table order. Returns null for an
// id the table lacks, and for the table's first row.
WireNode* ZentarWireing::_AddBranchType(RegistryIdType registryId, int tree) {
    int size = 0;
    const tagWirItem* table = TableOf(tree, size);
    int index = -1;
    for (int i = 0; i < size && index < 0; ++i)
        if (table[i].registryId == static_cast<int>(registryId)) index = i;
    if (index <= 0) return nullptr;
    WireNode*& head = TreeHead(tree);
    WireNode* anchor = nullptr;
    // Walks back to the nearest depth 0 row whose branch is shown. For table order A, B, C, D with
    // C not shown, D goes behind B. If none is found the branch becomes the new head.
    for (int j = index; j >= 0 && !anchor; --j) {
        if (table[j].depth != 0 || table[j].registryId == 0 || !head) continue;
        anchor = head->FindByHandle(table[j].registryId, 0);
    }
    auto* node = new WireNode(this, m_pVariables, table[index].name ? table[index].name : "", table[index].image,
                              table[index].registryId, table[index].group, 0, 0);
    if (anchor) {
        anchor->InsertAfter(node);
    } else {
        if (head) head->InsertBefore(node);
        head = node;
    }
    return node;
}

// Removes every row with this handle from both trees, then rewrites the program. Returns 1 even if
// no row was found.
int ZentarWireing::RemoveInstance(int handle, int) {
    for (int tree = 0; tree < 2; ++tree) {
        WireNode*& head = TreeHead(tree);
        while (WireNode* n = head ? head->FindByHandle(handle, 1) : nullptr) {
            // The calculation object and the wires are released while the row still exists; head
            // moves on before the delete because it may be the very row that goes.
            m_AssignmentsCalc.ForgetPoints(n);
            n->RemoveAllWires();
            if (n == head) head = n->Next();
            delete n;
        }
    }
    BuildProgram();
    return 1;
}

// Resolves the address to a handle first; an unknown address or handle 0 returns 0 and leaves
// trees and program alone. Takes out at most one row per tree.
int ZentarWireing::RemoveInstance(const RegistryIdType* address, int) {
    int handle = 0;
    if (!m_pVariables || !address || FAILED(m_pVariables->GetVarHandle(address, handle)) || handle == 0) return 0;
    for (int tree = 0; tree < 2; ++tree) {
        WireNode*& head = TreeHead(tree);
        WireNode* n = head ? head->FindByHandle(handle, 1) : nullptr;
        if (!n) continue;
        m_AssignmentsCalc.ForgetPoints(n);
        n->RemoveAllWires();
        if (n == head) head = n->Next();
        delete n;
    }
    BuildProgram();
    return 1;
}

int ZentarWireing::ResyncGroup(int group) {
    // Up while both trees are handled, and down again before the closing BuildProgram.
    // RemoveInstance calls BuildProgram too, once for each stale row, while the flag is up.
    m_bResync = 1;
    _ResyncGroup(group, 0);
    _ResyncGroup(group, 1);
    m_bResync = 0;
    BuildProgram();
    return 1;
}

// Mark and sweep over the children of the group's branch: rows the enumeration no longer yields
// are removed with their wires. New instances are not added here; that is left to AddInstance. If
// the enumeration yields nothing, the branch loses all its children.
int ZentarWireing::_ResyncGroup(int group, int tree) {
    if (!m_pVariables) return 0;
    int size = 0;
    const tagWirItem* table = TableOf(tree, size);
    const tagWirItem* row = nullptr;
    for (int i = 0; i < size && !row; ++i)
        if (table[i].group == group) row = &table[i];
    if (!row) return 0;
    WireNode* head = TreeHead(tree);
    WireNode* branch = head ? head->FindByNodeType(group, 0) : nullptr;
    const RegistryIdType start[2] = {static_cast<RegistryIdType>(row->registryId), 0};
    int handle = 0, depth = 0;
    HRESULT hr = m_pVariables->GetFirstVarHandle(handle, depth, start, MaskOf(tree), 0, group);
    if (!branch) return 1;
    for (WireNode* c = branch->FirstChild(); c; c = c->Next()) c->SetAttr(0, kAttrResyncMark, 1);
    if (SUCCEEDED(hr)) hr = m_pVariables->GetNextVarHandle(handle, depth);
    while (SUCCEEDED(hr) && depth > 0) {
        if (WireNode* c = branch->FirstChild())
            if (WireNode* n = c->FindByHandle(handle, 1)) n->SetAttr(0, kAttrResyncMark, 0);
        hr = m_pVariables->GetNextVarHandle(handle, depth);
    }
    for (;;) {
        // The search starts over after each removal, because RemoveInstance can delete several
        // rows and a saved next pointer might be one of them.
        WireNode* gone = nullptr;
        for (WireNode* c = branch->FirstChild(); c && !gone; c = c->Next())
            if (c->Attr(0, kAttrResyncMark) == 1) gone = c;
        if (!gone) break;
        // Handle 0 identifies no variable, and a search for it could hit unrelated rows, so such a
        // row is deleted directly.
        if (gone->GetHandle() != 0) {
            RemoveInstance(gone->GetHandle());
        } else {
            m_AssignmentsCalc.ForgetPoints(gone);
            gone->RemoveAllWires();
            delete gone;
        }
    }
    for (WireNode* c = branch->FirstChild(); c; c = c->Next()) c->RemoveAttr(0, kAttrResyncMark);
    return 1;
}

// Fills list with copies the caller owns; the list passed in is deleted first, so it must be null
// or an earlier result. It stays null without a program or without wires.
void ZentarWireing::GetWireList(WireNode*& list, int which) {
    if (list) list->DeleteMeAndMySiblings();
    list = nullptr;
    if (!m_pWireProgram) return;
    WireNode* result = nullptr;
    _AddOnlyWiredNodes(which == 1 ? m_pInputEvents : m_pOutputEvents, result);
    list = result;
}

// Walks the tree from the top and merges a copy of each wired row's path into result. With A/B/x
// present, wired A/B/y yields copies A, B, y; A and B match and are deleted, and y goes under the
// B already there.
void ZentarWireing::_AddOnlyWiredNodes(WireNode* chain, WireNode*& result) {
    for (WireNode* node = chain; node; node = node->Next()) {
        if (node->IsWired()) {
            std::vector<WireNode*> copies;
            for (WireNode* a = node; a; a = a->Parent()) {
                auto* copy = new WireNode;
                copy->CopyFrom(*a);
                copies.insert(copies.begin(), copy);
            }
            size_t k = 0;
            WireNode* matched = nullptr;
            // Descends result as long as a row equals the next copy. Afterwards k is the first
            // copy without a match and matched the row it belongs under, null if even the top
            // level differs.
            for (WireNode* level = result; level && k < copies.size();) {
                WireNode* m = level;
                while (m && !m->IsEqual(*copies[k])) m = m->Next();
                if (!m) break;
                matched = m;
                delete copies[k++];
                level = m->FirstChild();
            }
            // Links the unmatched copies into one chain, so attaching copies[k] brings in the
            // rest. If all matched, nothing is left to attach.
            for (size_t i = k; i + 1 < copies.size(); ++i) copies[i]->AddChild(copies[i + 1]);
            if (k < copies.size()) {
                if (!result) result = copies[k];
                else if (matched) matched->AddChild(copies[k]);
                else result->FindTail()->InsertAfter(copies[k]);  // top-level branches keep the tree's order
            }
        }
        if (WireNode* c = node->FirstChild()) _AddOnlyWiredNodes(c, result);
    }
}

void ZentarWireing::ExpandBothTrees(int request, bool wiredOnly) {
    for (WireNode* head : {m_pInputEvents, m_pOutputEvents}) {
        if (!head) continue;
        // The request goes to all rows first, then the wired paths are marked over it, and the
        // result is applied last. MinusWired sends the same request as MinusAll and differs by
        // that marking alone, so marking first would lose it.
        head->SetExpandRequest(request, 1);
        if (wiredOnly) head->MarkWiredPaths();
        head->ApplyExpandRequest();
    }
}

int ZentarWireing::PlusAll() {
    ExpandBothTrees(1, false);
    return 1;
}

int ZentarWireing::PlusWired() {
    ExpandBothTrees(-1, true);
    return 1;
}

int ZentarWireing::MinusWired() {
    ExpandBothTrees(2, true);
    return 1;
}

int ZentarWireing::MinusAll() {
    ExpandBothTrees(2, false);
    return 1;
}
