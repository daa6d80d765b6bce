/*
 * Holds the wiring as a source tree and a destination tree and keeps them in step with a byte
 * program owned by the registry. A load builds the trees, turns the program's entries into wires
 * and then prunes what the user level does not show. Adding, removing or retyping a wire changes
 * the trees first, after which BuildProgram writes the whole program anew; Rewire goes the other
 * way, patching the bytes and loading again. Entries that cannot be wired are kept as raw bytes
 * and written back. A program that cannot be read to its end blocks these edits, so its bytes stay
 * as stored.
 */
#include "projmodel/wiring/ZentarWireing.h"

#include "corelib/COleException.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

namespace {
constexpr RegistryIdType kSysProgramObject = 0x5012;
constexpr RegistryIdType kCodeItem = 0x20FD;
constexpr int kMaskSourceEvents = 512;
constexpr int kMaskDestinationEvents = 256;

// An address ends at its first 0 or after five ids.
int IdCount(const RegistryIdType* address) {
    int n = 0;
    while (n < 5 && address[n]) ++n;
    return n;
}
}  // namespace

ZentarWireing::ZentarWireing() { m_eUserLevel = ReadUserLevel(); }

ZentarWireing::~ZentarWireing() { DisconnectFromRegistry(); }

EnumUserLevel ZentarWireing::ReadUserLevel() { return TqlWinRegistry().GetUserLevel(kLevelName); }

// The nodes are deleted without unwiring them, which works because both trees go together. The
// stored program is not touched.
void ZentarWireing::DeleteTrees() {
    // The poller holds pointers into the trees: it lets them go first.
    m_AssignmentsCalc.DropPoints();
    if (m_pInputEvents) m_pInputEvents->DeleteMeAndMySiblings();
    if (m_pOutputEvents) m_pOutputEvents->DeleteMeAndMySiblings();
    m_pInputEvents = m_pOutputEvents = nullptr;
    m_nWireCount = 0;
}

// The trees go before the variables are released because their nodes hold references on them. The
// program array is only forgotten, as the registry owns it.
void ZentarWireing::DisconnectFromRegistry() {
    DeleteTrees();
    m_AssignmentsCalc.Initialize(nullptr);  // the registry may go once the wiring lets it go
    if (m_pVariables) m_pVariables->Release();
    if (m_pRegistry) m_pRegistry->Release();
    m_pVariables = nullptr;
    m_pRegistry = nullptr;
    m_pWireProgram = nullptr;
    m_aKeptEntries.clear();
    m_aKeptWarnings.clear();
    m_bUnreadable = 0;
}

// Null just disconnects. The old registry is released before the new one is referenced, so a
// caller that passes the same one again must hold a reference of its own.
void ZentarWireing::SetRegistryPointer(IRegistry* registry) {
    DisconnectFromRegistry();
    if (!registry) return;
    registry->AddRef();
    m_pRegistry = registry;
    IKor3Variables* variables = nullptr;
    if (FAILED(registry->GetZentarVariables(&variables)) || !variables) {
        registry->Release();
        m_pRegistry = nullptr;
        return;
    }
    m_pVariables = variables;
    // Without a program the registry and its variables stay attached, but no trees are built and
    // AddWire refuses.
    if (!_FetchWireProgram()) return;
    int ok = 1;
    std::string error;
    LoadFromRegistry(ok, error);
    m_AssignmentsCalc.Initialize(registry);
}

CByteArray* ZentarWireing::_FetchWireProgram() {
    // The array is the registry's own and lives as long as its node: a
    // rebuild of the registry (a conversion to another revision) puts the
    // program in a new one, so it is looked up again before each use.
    m_pWireProgram = nullptr;
    if (!m_pRegistry) return nullptr;
    RegistryIdType instance = 0;
    if (FAILED(m_pRegistry->GetEncodeProgramInstance(kEncodeProgram, instance))) return nullptr;
    const RegistryIdType address[5] = {kSysProgramObject, instance, kCodeItem, 0, 0};
    TqlVariant value;
    if (FAILED(m_pRegistry->GetAttribute(address, ATTR_cvxValue, value))) return nullptr;
    // The conversion throws when the attribute holds something else; that counts as having no
    // program.
    try {
        m_pWireProgram = static_cast<CByteArray*>(value);
    } catch (const COleException&) {
        m_pWireProgram = nullptr;
    }
    return m_pWireProgram;
}

// Reads one entry in the order in which AppendWireProgram writes it. The result is 1 for a whole
// entry, 0 when no source address is found and -1 when the entry breaks off after that. The
// position counts 16-bit words and may have moved on failure too, so the caller remembers where
// the entry began.
int ZentarWireing::ReadEntry(int& position, RegistryIdType (&source)[5], short& type,
                             RegistryIdType (&destination)[5]) {
    CByteArray& program = *m_pWireProgram;
    if (m_pVariables->DecodeAddr(program, position, source) != S_OK || source[0] == 0) return 0;
    short word = 0;
    if (m_pVariables->DecodeShort(program, position, word) != S_OK || word != kCommandWire) return -1;
    if (m_pVariables->DecodeShort(program, position, type) != S_OK) return -1;
    if (m_pVariables->DecodeAddr(program, position, destination) != S_OK || destination[0] == 0) return -1;
    if (m_pVariables->DecodeShort(program, position, word) != S_OK || word != kCommandEnd) return -1;
    return 1;
}

// Gives, for example, "5012.8001.20FD" for the ids 0x5012, 0x8001, 0x20FD, 0, 0.
std::string ZentarWireing::AddressText(const RegistryIdType* address) {
    std::string text;
    for (int i = 0; i < 5 && address[i]; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%04X", i ? "." : "", static_cast<unsigned>(address[i]));
        text += buf;
    }
    return text;
}

// The range is given in words of two bytes, with its end excluded: words 6 to 14 are the bytes 12
// to 27. BuildProgram writes the copy back unchanged.
void ZentarWireing::KeepEntry(int from, int to, const char* why, const RegistryIdType* source,
                              const RegistryIdType* destination) {
    const auto begin = m_pWireProgram->begin();
    m_aKeptEntries.emplace_back(begin + from * 2, begin + to * 2);
    m_aKeptWarnings.push_back("The wire from " + AddressText(source) + " to " + AddressText(destination) +
                              " is kept as stored: " + why + ".");
    tqlTraceDlg::PostMsg("[ZentarWireing] %s", m_aKeptWarnings.back().c_str());
}

// This only ever clears ok, so the caller sets it to 1 first. Warnings about kept entries are
// added to error without clearing ok, so a text in error does not by itself mean that the load
// failed.
void ZentarWireing::LoadFromRegistry(int& ok, std::string& error, int) {
    if (!m_pVariables) {
        ok = 0;
        error = "Internal error: Must have a valid IVariable pointer.";
        return;
    }
    _FetchWireProgram();
    m_eUserLevel = ReadUserLevel();
    // While this is set, BuildProgram returns without writing. Otherwise the first AddWire below
    // would replace the program that is still being read.
    m_bLoading = 1;
    DeleteTrees();
    m_aKeptEntries.clear();
    m_aKeptWarnings.clear();
    m_bUnreadable = 0;
    m_bModified = 0;
    _Initialize(kBuildLevel);

    if (m_pWireProgram && !m_pWireProgram->empty()) {
        int position = 0;
        for (;;) {
            const int start = position;
            RegistryIdType source[5] = {}, destination[5] = {};
            short type = 0;
            const int read = ReadEntry(position, source, type, destination);
            if (read == 0) {
                // The end is where the bytes end; anything else is not a wire program we understand.
                if (static_cast<size_t>(start) * 2 != m_pWireProgram->size()) {
                    ok = 0;
                    error = "Invalid command!";
                    m_bUnreadable = 1;
                }
                break;
            }
            if (read < 0) {
                ok = 0;
                error = "Invalid command!";
                m_bUnreadable = 1;
                break;
            }
            // Turns a stored address into its tree node. A null result, whether the lookup fails
            // or no node carries the handle, makes the entry a kept one.
            auto resolve = [&](const RegistryIdType* address, int mask, WireNode* tree) -> WireNode* {
                int handle = 0, depth = 0;
                if (FAILED(m_pVariables->GetFirstVarHandle(handle, depth, address, mask, 0, -1)) || handle == 0)
                    return nullptr;
                RegistryIdType found[5] = {};
                if (FAILED(m_pVariables->GetVarHandleRegAddr(handle, found, 5))) return nullptr;
                for (int i = 0; i < 5; ++i)
                    if (found[i] != address[i]) return nullptr;  // the enumeration went past the address
                return tree ? tree->FindByHandle(handle, 1) : nullptr;
            };
            WireNode* from = resolve(source, kMaskSourceEvents, m_pInputEvents);
            WireNode* to = resolve(destination, kMaskDestinationEvents, m_pOutputEvents);
            // Entries are judged in stored order against the wires already added. If a point with
            // limit 1 has two stored wires, the first is wired and the second is kept.
            if (!from)
                KeepEntry(start, position, "its source is not shown in the assignments", source, destination);
            else if (!to)
                KeepEntry(start, position, "its destination is not shown in the assignments", source, destination);
            else if (!IsWireAllowed(to, from))
                KeepEntry(start, position, "the wiring rules refuse it", source, destination);
            else
                AddWire(to, from, static_cast<uint16_t>(type));
        }
    }
    for (const std::string& w : m_aKeptWarnings) error += (error.empty() ? "" : "\n") + w;
    // Pruning waits until the wires are in, because a wired point stays whatever the user level
    // is.
    _PruneToUserLevel(m_eUserLevel, m_pInputEvents, m_pInputEvents);
    _PruneToUserLevel(m_eUserLevel, m_pOutputEvents, m_pOutputEvents);
    m_bLoading = 0;
}

// Returns 1 during a load or resync although nothing is written. Only the source tree is walked,
// as the mirror records of the destination tree would store each wire a second time.
int ZentarWireing::BuildProgram() {
    if (m_bLoading || m_bResync) return 1;
    if (!_FetchWireProgram() || m_bUnreadable) return 0;
    CByteArray program;
    if (m_pInputEvents) m_pInputEvents->AppendWireProgram(program);
    // Kept entries follow the wires of the tree, so one that stood between others moves to the
    // end.
    for (const CByteArray& kept : m_aKeptEntries) program.insert(program.end(), kept.begin(), kept.end());
    *m_pWireProgram = std::move(program);
    if (m_pRegistry) m_pRegistry->SetTargetModified(1);
    m_bModified = 1;
    return 1;
}

// The tree checks refuse a wire between two sources, between two destinations or in the wrong
// direction before CanWireTo looks at the points themselves.
int ZentarWireing::IsWireAllowed(WireNode* destination, WireNode* source) {
    if (!destination || !source) return 0;
    if (!WireNode::IsInTree(m_pOutputEvents, destination) || !WireNode::IsInTree(m_pInputEvents, source)) return 0;
    return source->CanWireTo(destination);
}

int ZentarWireing::AddWire(WireNode* destination, WireNode* source, uint16_t wireType) {
    if (!m_pWireProgram || m_bUnreadable || !IsWireAllowed(destination, source)) return 0;
    source->AddWireTo(destination, 1, wireType);
    // The call above may just have locked the destination. AddWireTo looks at the limit and not at
    // the lock, so the mirror record still goes in.
    destination->AddWireTo(source, 0, wireType);
    ++m_nWireCount;
    BuildProgram();
    return 1;
}

// Looks up the point by handle, then the row that shows the same wire index. If no row shows that
// index, the point itself is returned.
WireNode* ZentarWireing::RowInTrees(WireNode* row) {
    WireNode* node = m_pInputEvents ? m_pInputEvents->FindByHandle(row->GetHandle(), 1) : nullptr;
    if (!node && m_pOutputEvents) node = m_pOutputEvents->FindByHandle(row->GetHandle(), 1);
    if (!node || node->GetWireIndex() == row->GetWireIndex()) return node;
    for (WireNode* c = node->FirstChild(); c; c = c->Next())
        if (c->GetWireIndex() == row->GetWireIndex()) return c;
    return node;
}

void ZentarWireing::DeleteWire(WireNode* row) {
    if (!row || m_bUnreadable) return;
    // The row handed in may be a copy (the view of wired points only): the wire is removed in the trees.
    if (row->IsWired())
        if (WireNode* real = RowInTrees(row)) row = real;
    // The records sit at the point, so an extra row's wire is removed through its parent. The
    // removal may delete row, which must not be used afterwards.
    WireNode* holder = row->Wires().empty() && row->GetWireLimit() == 0 && row->Parent() ? row->Parent() : row;
    // A wire that is not there changes nothing, so the program stays as it is.
    if (holder->RemoveWire(row->GetWireIndex(), 1)) {
        --m_nWireCount;
        BuildProgram();
    }
}

void ZentarWireing::SetWireType(WireNode* row, uint16_t wireType) {
    if (!row || !row->IsWired() || m_bUnreadable) return;
    WireNode* shown = RowInTrees(row);
    if (!shown) return;
    // Propagating also updates the partner's record and row in the other tree, so both ends agree
    // on the type.
    shown->SetRowWireType(shown, wireType, 1);
    // The row handed in may be a copy (the view of wired points only).
    if (row != shown) row->SetText(2, GetWireTypeText(wireType, 0));
    BuildProgram();
}

// A row without a wire also gives 0, so the result alone does not tell it from a wire of type 0.
uint16_t ZentarWireing::GetWireType(WireNode* row) {
    if (!row || !row->IsWired()) return 0;
    WireNode* holder = row->Wires().empty() ? row->Parent() : row;
    if (!holder || row->GetWireIndex() >= static_cast<int>(holder->Wires().size())) return 0;
    return holder->Wires()[static_cast<size_t>(row->GetWireIndex())].m_nWireType;
}

WireNode* ZentarWireing::GetWiredTo(WireNode* row) {
    if (!row || !row->IsWired()) return nullptr;
    WireNode* holder = row->Wires().empty() ? row->Parent() : row;
    if (!holder || row->GetWireIndex() >= static_cast<int>(holder->Wires().size())) return nullptr;
    return holder->Wires()[static_cast<size_t>(row->GetWireIndex())].m_pOther;
}

// The first address acts as a prefix, its first 0 ending the comparison: 5012.8001 matches
// 5012.8001.20FD, but not the other way round. If it starts with 0, it matches any address.
int ZentarWireing::RIDAddressMatch(const RegistryIdType* a, const RegistryIdType* b) {
    if (!a || !b) return 0;
    for (int i = 0; i < 5 && a[i]; ++i)
        if (a[i] != b[i]) return 0;
    return 1;
}

// HasWires also looks at the rows below the node, so an address counts as wired when a point
// beneath it is.
int ZentarWireing::IsAddressWired(const RegistryIdType* address) {
    int handle = 0;
    if (!m_pVariables || !address || FAILED(m_pVariables->GetVarHandle(address, handle)) || handle == 0) return 0;
    for (WireNode* head : {m_pInputEvents, m_pOutputEvents})
        if (WireNode* n = head ? head->FindByHandle(handle, 1) : nullptr)
            if (n->HasWires()) return 1;
    return 0;
}

// One id with bit 0x8000 within the registry's depth is enough: 0x8003 has it, 0x5012 does not.
int ZentarWireing::_IsAddressAnInstance(const RegistryIdType* address) {
    if (!m_pRegistry || !address) return 0;
    unsigned depth = 0;
    if (FAILED(m_pRegistry->GetRegistryDepth(depth))) return 0;
    for (unsigned i = 0; i < depth && i < 5; ++i)
        if (address[i] & 0x8000) return 1;
    return 0;
}

// Overwrites in place, high byte first, so 0x5012 becomes the bytes 50 12. Nothing is inserted or
// cut, so the new address needs as many ids as the one it replaces. The trees are not updated
// here.
void ZentarWireing::OverwriteNewAddress(int wordPosition, const RegistryIdType* address) {
    if (!_FetchWireProgram() || wordPosition < 0) throw CInvalidArgException();
    const int count = IdCount(address);
    // The whole range is checked before the first byte is written, so a refused call leaves the
    // program as it was.
    if (static_cast<size_t>(wordPosition + count) * 2 > m_pWireProgram->size()) throw CInvalidArgException();
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(wordPosition + i) * 2;
        (*m_pWireProgram)[at] = static_cast<BYTE>(address[i] >> 8);
        (*m_pWireProgram)[at + 1] = static_cast<BYTE>(address[i] & 0xFF);
    }
}

// Matching by prefix moves everything beneath the old address along: with 5012.8001 replaced by
// 5012.8002, a stored 5012.8001.20FD becomes 5012.8002.20FD. The result is 1 even when nothing
// matched.
int ZentarWireing::Rewire(const RegistryIdType* oldAddress, const RegistryIdType* newAddress) {
    if (!_FetchWireProgram() || !m_pVariables || m_bUnreadable || !oldAddress || !newAddress) return 0;
    // The new address replaces the old one word for word.
    if (IdCount(oldAddress) != IdCount(newAddress)) return 0;
    CByteArray& program = *m_pWireProgram;
    int position = 0;
    for (;;) {
        const int p = position;
        RegistryIdType address[5] = {};
        if (m_pVariables->DecodeAddr(program, position, address) != S_OK || address[0] == 0) break;
        // The position p was taken before decoding and marks where this address begins; position
        // already stands behind it.
        if (RIDAddressMatch(oldAddress, address)) OverwriteNewAddress(p, newAddress);
        short word = 0;
        if (m_pVariables->DecodeShort(program, position, word) != S_OK || word != kCommandWire) break;
        if (m_pVariables->DecodeShort(program, position, word) != S_OK) break;
        const int q = position;
        if (m_pVariables->DecodeAddr(program, position, address) != S_OK) break;
        if (address[0] && RIDAddressMatch(oldAddress, address)) OverwriteNewAddress(q, newAddress);
        if (m_pVariables->DecodeShort(program, position, word) != S_OK || word != kCommandEnd) break;
    }
    // The trees still reflect the old addresses, so they are built again from the patched bytes.
    int ok = 1;
    std::string error;
    LoadFromRegistry(ok, error);
    return 1;
}

// A wired node is kept with all its rows. A node with children stays if at least one child
// survives, and a branch that had none from the start stays too. Other points depend on the level.
void ZentarWireing::_PruneToUserLevel(EnumUserLevel level, WireNode*& head, WireNode* chain) {
    for (WireNode* n = chain; n;) {
        // Taken now, because n may be deleted below.
        WireNode* next = n->Next();
        bool keep = false;
        if (n->IsWired()) {
            keep = true;
        } else if (WireNode* child = n->FirstChild()) {
            WireNode* childHead = child;
            _PruneToUserLevel(level, childHead, child);
            // Asked of n again, since the recursion may have deleted the child found above.
            keep = n->FirstChild() != nullptr;
        } else if (n->GetWireLimit() == 0) {
            keep = true;
        } else if (n->GetVariables()) {
            TqlVariant v;
            int assn = 0;
            if (SUCCEEDED(n->GetVariables()->GetVarHandleAttribute(n->GetHandle(), ATTR_UserLevelAssn, v))) {
                try {
                    assn = static_cast<int>(v);
                } catch (const COleException&) {
                }
            }
            // Level and attribute are compared bit by bit: level 2 with attribute 6 gives 2 and
            // keeps the point, level 2 with 4 gives 0 and drops it. If the attribute cannot be
            // read, assn stays 0 and the point goes.
            keep = (static_cast<int>(level) & assn) != 0;
        }
        if (!keep) {
            // Moves the caller's head along, so that it does not point to a deleted node.
            if (n == head) head = next;
            // The poller holds pointers to points and has to let go of them before the node is
            // deleted.
            m_AssignmentsCalc.ForgetPoints(n);
            DeleteWire(n);
            delete n;
        }
        n = next;
    }
}

int ZentarWireing::UserLevelChanged() {
    if (!m_pWireProgram) return 0;
    const EnumUserLevel level = ReadUserLevel();
    if (level == m_eUserLevel) return 1;
    const EnumUserLevel old = m_eUserLevel;
    m_eUserLevel = level;
    // Nodes pruned earlier no longer exist, so a higher level needs a full load to bring them
    // back. A lower level only has to prune the present trees.
    if (static_cast<int>(level) > static_cast<int>(old)) {
        int ok = 1;
        std::string error;
        LoadFromRegistry(ok, error);
    } else {
        _PruneToUserLevel(level, m_pInputEvents, m_pInputEvents);
        _PruneToUserLevel(level, m_pOutputEvents, m_pOutputEvents);
    }
    return 1;
}

// Types 0 to 3 act on neither edge and give a single space, as do values above 15. Type 14 is 8 +
// 4 + 2: the rising edge sets high and the falling edge sets low, hence "Active On".
std::string ZentarWireing::GetWireTypeText(uint16_t wireType, int longForm) {
    if (longForm == 1) {
        switch (wireType) {
        // Types 4 and 6 share a text because bit 0x2 means nothing unless the rising edge acts; in
        // the same way bit 0x1 makes no difference between 8 and 9.
        case 4: case 6: return "Src->Hi => na & Src->Lo => Dst->Lo";
        case 5: case 7: return "Src->Hi => na & Src->Lo => Dst->Hi";
        case 8: case 9: return "Src->Hi => Dst->Lo & Src->Lo => na";
        case 10: case 11: return "Src->Hi => Dst->Hi & Src->Lo => na";
        case 12: return "Src->Hi => Dst->Lo & Src->Lo => Dst->Lo";
        case 13: return "Active Off";
        case 14: return "Active On";
        case 15: return "Src->Hi => Dst->Hi & Src->Lo => Dst->Hi";
        default: return " ";
        }
    }
    if (wireType == 13) return "Active Off";
    if (wireType == 14) return "Active On";
    if ((wireType >= 4 && wireType <= 12) || wireType == 15) return "Custom";
    return " ";
}
