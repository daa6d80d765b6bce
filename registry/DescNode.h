// One node of a registry tree: a registry id, a parent, ordered children and
// a store of attributes, with the flags derived from them. The description
// tree is made of these; the data nodes (RegNode) derive from it and add
// values, subscriptions and device traffic.
//
// Nodes take no lock: the owning registry's lock guards both trees
// (see CoRegistry.h). Children are owned by their parent.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corelib/IDataPublisher.h"
#include "corelib/LockedBoxes.h"
#include "corelib/IUnitsObject.h"
#include "corelib/TqlVariant.h"
#include "platform/archive.h"
#include "platform/dumpcontext.h"
#include "registry/AttributeIds.h"
#include "registry/RegistryIds.h"

class CoRegistry;

// Bits of the flag word besides the kind bits.
enum : uint32_t {
    DESCFLAG_ALL = 0x00000001,
    DESCFLAG_INT32 = 0x00000004,
    DESCFLAG_INT16 = 0x00000008,
    DESCFLAG_TEXT = 0x00000010,
    DESCFLAG_BOOL = 0x00000020,
    DESCFLAG_BLOB = 0x00000040,
    DESCFLAG_SELECTION = 0x00000080,
    DESCFLAG_INPUT_EVENT = 0x00000100,
    DESCFLAG_OUTPUT_EVENT = 0x00000200,
    DESCFLAG_INT8 = 0x00000400,
    DESCFLAG_BLOB2 = 0x00004000,
    DESCFLAG_REGADDR = 0x00008000,
    DESCFLAG_BLOB4 = 0x00010000,
    // 0x00020000 to 0x00200000: the kind bits (DESCKIND_ of RegistryIds.h)
    DESCFLAG_VISIBLE = 0x01000000,
    DESCFLAG_HIDDEN = 0x02000000,
    DESCFLAG_DESCRIPTION = 0x80000000,
    DESCFLAG_INITIAL = 0x82010001,
};

// Bits of the access word and of the function word.
enum : uint32_t {
    ACCESS_INITIAL = 0x1,
    ACCESS_DATA1 = 0x2,
    ACCESS_DATA3 = 0x4,
    ACCESS_DATA2 = 0x8,
    ACCESS_MODBUS = 0x100000,
    FUNCTION_CREATE = 0x1,
    FUNCTION_READ = 0x2,
    FUNCTION_WRITE = 0x4,
};

// The six user levels, in store order.
enum UserLevelSlot : int {
    ULEVEL_PGM = 0,
    ULEVEL_ASSN = 1,
    ULEVEL_MB = 2,
    ULEVEL_NVM = 3,
    ULEVEL_KBD = 4,
    ULEVEL_WATCH = 5,
    ULEVEL_COUNT = 6,
};

class DescNode : public CObject {
    CALDX_DECLARE_DYNAMIC(DescNode)

public:
    static constexpr int kSlotCount = 100;
    static constexpr int kMaxNameLength = 500;
    static_assert(kSlotCount < 256, "a slot's place must fit m_storedAt");

    DescNode();
    ~DescNode() override;
    DescNode(const DescNode&) = delete;
    DescNode& operator=(const DescNode&) = delete;

    virtual void Dump(CDumpContext& dc);
    // Clears value, then fills it from the store or by computation; TRUE when
    // value is not empty afterwards.
    virtual BOOL GetAttribute(AttributeIdEnum id, TqlVariant& value);
    virtual HRESULT SetAttribute(AttributeIdEnum id, const TqlVariant& value);
    // Text that stays valid until the next such call from the same thread.
    virtual const char* GetTraceName();
    // Stores the id and sets its kind flag; returns id & 0xF000.
    virtual RegistryIdType Initialize(RegistryIdType id, int instanceNumber);
    virtual HRESULT GetPublisherPart(IDataPublisher*& publisher);
    virtual BOOL BindUnitsObject();
    virtual void ReleaseUnitsObject();

    // Inserts child among the children in ascending (order key, id); equal
    // keys and ids go after the existing ones. Returns the child.
    DescNode* AddChild(std::unique_ptr<DescNode> child, int orderKey);
    // Detaches a child and hands it back (null when it is not a child).
    std::unique_ptr<DescNode> RemoveChild(DescNode* child);
    DescNode* FindChild(RegistryIdType id);
    // Walks a zero-terminated address from this node; path is advanced.
    DescNode* FindByAddress(const RegistryIdType*& path);
    // Resolves a dotted name from this node; text is advanced. A length below
    // 0 means the whole zero-terminated text.
    // The node a name ending at an instance with a default item stands for.
    static DescNode* WithDefaultItem(DescNode* node);
    DescNode* FindByName(const char*& text, int length);
    // The same; byIds tells whether every part of the name was found by
    // registry ids (a registry name, or an instance number of its
    // collection's default kind) rather than by a user name, so that the
    // answer stays the same while ShapeChanges() does.
    DescNode* FindByName(const char*& text, int length, bool& byIds);
    // The dotted name from the root, one that FindByName takes back to this
    // node (an instance not of its collection's default kind as "Kind[n]").
    void GetFullName(std::string& name);
    // The same, given the full name of the parent (a walk down the tree
    // passes each node's name to its children rather than making it again).
    void FullNameUnder(const std::string& parentName, std::string& name);
    // Writes the node's zero-terminated address; out is advanced past the ids.
    HRESULT GetRegAddr(RegistryIdType*& out, int depth);
    void GetUserName(std::string& name);

    void FormatValue(std::string& text, int deviceValue, int withUnits);
    BOOL FormatByDataType(const TqlVariant& value, std::string& text, int withUnits);
    void FormatNumber(const TqlVariant& value, int asUnsigned, std::string& text, int withUnits);

    // TRUE when handle names a live node of this process.
    static BOOL IsDescNode(const CObject* handle);
    // The node when it is alive and is the one that had this serial number
    // (an address reused by a newer node does not match); else null.
    static DescNode* FromLiveHandle(const CObject* handle, uint64_t serial);
    // How many nodes the process has deleted: while it stays the same, a
    // node found alive is still alive.
    static uint64_t Deaths();
    // How many times the process has made, deleted, moved or renumbered a
    // node, or set an attribute that decides which node a name finds
    // (default instance or atomic, name required, parent optional).
    static uint64_t ShapeChanges();
    // Process-wide number of this node, never reused.
    uint64_t GetSerial() const { return m_serial; }
    static void GetAttributeName(std::string& text, AttributeIdEnum id);

    void ReleaseUnitsTree();
    void CopyIdentity(const DescNode& from);

    // Attribute enumeration in ascending slot order: the first present slot
    // (-1 when none), then the pair at a slot and the next present slot.
    int FirstAttributeSlot() const;
    int GetAttributeAt(int slot, AttributeIdEnum& id, TqlVariant& value) const;

    RegistryIdType GetId() const { return m_id; }
    DescNode* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<DescNode>>& Children() const { return m_children; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetAccessFlags() const { return m_accessFlags; }
    uint32_t GetFunctionFlags() const { return m_functionFlags; }
    uint16_t GetUserLevel(UserLevelSlot slot) const { return m_userLevels[slot]; }
    int GetOrderKey() const { return m_orderKey; }
    CoRegistry* GetOwner() const { return m_owner; }
    void SetOwner(CoRegistry* owner) { m_owner = owner; }
    bool IsDataNode() const { return (m_flags & DESCFLAG_DESCRIPTION) == 0; }
    // The node's AtomicDataType, 0 when it has none.
    int GetDataType();
    // TRUE when the node stores a value for id (no computation).
    bool HasStoredAttribute(AttributeIdEnum id) const;
    // TRUE for an attribute that GetAttribute answers from the stores alone:
    // none that is computed, limited or hidden while offline.
    static bool IsPlainAttribute(AttributeIdEnum id);
    // What GetAttribute gives for a plain attribute, read in place: the
    // node's own stored value, else its description's; null when neither
    // holds one. The caller holds the registry's lock and copies nothing it
    // does not need (a parameter file's load reads these for every line).
    const TqlVariant* PlainAttribute(AttributeIdEnum id);
    // A plain attribute as an integer; false when absent or not a number.
    bool PlainInt(AttributeIdEnum id, int64_t& out);
    // Asks the processor to fetch the node's store ahead of its use (a
    // parameter file's load touches thousands of nodes in turn): no effect
    // but on speed.
    void PrefetchStore() const;

protected:
    static bool IsStorable(uint32_t id) { return id >= 0x3000 && AttributeSlot(id) < kSlotCount; }
    // Stores without any of the side effects of SetAttribute.
    void StoreAttribute(AttributeIdEnum id, const TqlVariant& value);
    const TqlVariant* StoredAttribute(AttributeIdEnum id) const;
    // The description node a data node answers from (null for a description).
    virtual DescNode* DescriptionOf() { return nullptr; }
    // The lock GetAttribute takes for this node (none for a description).
    virtual std::unique_lock<BoxDeferringMutex> ReadGuard() { return {}; }
    // The stored-or-computed answer of this node alone.
    BOOL OwnAttribute(AttributeIdEnum id, TqlVariant& value);
    void ApplyLimits(AttributeIdEnum id, TqlVariant& value);
    // GetDataType for a caller that holds the registry's lock.
    int HeldDataType();
    // One line per stored attribute in ascending slot order, the values of
    // a guarded parameter masked; optionally yielding the thread after each.
    void DumpAttributes(CDumpContext& dc, const std::string& indent, bool yieldEachLine);
    void SetId(RegistryIdType id) { AssignId(id); }
    void ClearDescriptionBit() { m_flags &= ~DESCFLAG_DESCRIPTION; }

    IUnitsObject* m_pUnitsObject = nullptr;
    IDataPublisher* m_pUnitsPublisher = nullptr;

private:
    // Sets the id, and the parent's copy of it.
    void AssignId(RegistryIdType id);
    bool ComputeAttribute(AttributeIdEnum id, TqlVariant& value);
    DescNode* ResolveSegment(const char*& text, const char* end, bool& byId);
    DescNode* FindNamedChild(const std::string& token);
    // TRUE when the node's name leaves out its parent's.
    bool IsParentOptional();

    uint64_t m_serial = 0;
    RegistryIdType m_id = 0;
    // Stored attributes: for each slot its place in m_stored plus one, 0
    // where none is stored. A node stores a handful of its slots, and a
    // registry holds thousands of nodes. Each value keeps its address while
    // the node lives (PlainAttribute hands out pointers).
    uint8_t m_storedAt[kSlotCount] = {};
    std::vector<std::unique_ptr<TqlVariant>> m_stored;
    CoRegistry* m_owner = nullptr;
    uint32_t m_flags = DESCFLAG_INITIAL;
    uint32_t m_accessFlags = ACCESS_INITIAL;
    uint32_t m_functionFlags = 0;
    uint16_t m_userLevels[ULEVEL_COUNT] = {};
    int32_t m_orderKey = 0;
    DescNode* m_parent = nullptr;
    std::vector<std::unique_ptr<DescNode>> m_children;
    // The children's ids in child order: FindChild reads these rather than
    // every child (a name's lookup passes hundreds of them).
    std::vector<RegistryIdType> m_childIds;
};
