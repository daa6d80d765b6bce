/*
 * Builds and runs the registry: a tree of descriptions read from a DbSource, a data tree made from
 * it, and the calculation objects attached to data nodes. Create builds both trees and leaves new
 * calculation objects queued; _SetCreated sets the created flag and then runs that queue. Recreate
 * swaps in a tree for another revision and carries the old values over. Public calls take the
 * registry's lock and call each other while holding it, so the lock has to be re-entrant.
 * Calculation objects are owned by m_calcs under an integer key, while the queue m_newCalcs only
 * borrows them.
 */
#include "registry/CoRegistry.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "corelib/CoreInterfaceIds.h"
#include "drivelink/DevInfo.h"
#include "registry/calc/CalcEncoderCounts.h"
#include "registry/db/DbSource.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

CALDX_IMPLEMENT_DYNAMIC(CoRegistry, CObject)

namespace {

constexpr RegistryIdType RID_SequenceID = 0x22E2;

// Guards against a calculation object's Invoke that leads to another
// _SetCreated on the same thread.
thread_local int t_setCreatedDepth = 0;

}  // namespace

// A null factory selects the shared default one. The registry starts without trees, so node
// lookups answer null until Create has run.
CoRegistry::CoRegistry(const CalcClassFactory* factory, DWORD pollTimeoutMs)
    : m_pFactory(factory ? factory : &CalcClassFactory::Default()), m_nPollTimeoutMs(pollTimeoutMs) {
    _InitializeThreads();
}

CoRegistry::~CoRegistry() {
    // The thread is joined before anything it uses goes away.
    StopThread();
    // Calls _DestroyTrees and not Destroy, because Destroy can refuse with E_REG_BUSY and would
    // then leave the trees standing.
    Guard guard = Lock();
    _DestroyTrees();
    _SetTracing(0, nullptr);
}

CObject* CoRegistry::CreateObject() { return new CoRegistry; }

// Hands out a pointer to a member part, with no reference counted here, so it is valid only as
// long as the registry. An unknown id gives a null pointer and E_FAIL.
HRESULT CoRegistry::_QueryInterface(const GUID& iid, void*& out) {
    if (IsEqualGUID(iid, IID_IRegistry)) {
        out = static_cast<IRegistry*>(&m_xRegistry);
        return S_OK;
    }
    if (IsEqualGUID(iid, IID_IRegistryIO)) {
        out = static_cast<IRegistryIO*>(&m_xRegistryIO);
        return S_OK;
    }
    out = nullptr;
    return E_FAIL;
}

// ---- lifecycle ----

namespace {
// Derived: an indexer drive of the register-mapped families holds sixteen
// indexes, which its project shows as Index 0 to 15 and whose pages edit
// them; the description data make no instance, so the registry holds all
// sixteen from the start.
void CreateIndexerIndexes(CoRegistry& registry, RegTypeEnum type) {
    constexpr RegistryIdType kIndex = 0x5007;
    constexpr int kIndexes = 16;
    if (type != REG_KORWYI && type != REG_KORWYIDN && type != REG_VYXI && type != REG_VYXIDN && type != REG_KOR2OVD)
        return;
    const RegistryIdType address[MAX_REGISTRY_DEPTH] = {kIndex, 0, 0, 0, 0};
    RegNode* indexes = registry.GetRegNode(address);
    if (!indexes) return;
    for (int n = 0; n < kIndexes; ++n)
        indexes->CreateSpecificInstance(MakeInstanceId(RID_IndexInstance, static_cast<unsigned>(n)), nullptr);
    // Instances 0 to 15 make the highest number 15, so the table size becomes 16.
    registry.UpdateTableSize(indexes);
}

// Derived: a register-mapped drive with velocity presets holds eight,
// Preset 0 to 7, which the Setup page's preset selector offers and edits
// and the printout lists; the description data make no instance, so the
// registry holds all eight from the start.
void CreateVelocityPresets(CoRegistry& registry) {
    constexpr RegistryIdType kPreset = 0x50A6;
    constexpr RegistryIdType kPresetInstance = 0x9EFF;
    constexpr int kPresets = 8;
    const RegistryIdType address[MAX_REGISTRY_DEPTH] = {kPreset, 0, 0, 0, 0};
    RegNode* presets = registry.GetRegNode(address);
    if (!presets) return;
    // Stops at the first failure, so no later preset is tried after one that could not be made.
    // The table size is still brought into line with those that exist.
    for (int n = 0; n < kPresets; ++n)
        if (FAILED(presets->CreateSpecificInstance(MakeInstanceId(kPresetInstance, static_cast<unsigned>(n)), nullptr)))
            break;
    registry.UpdateTableSize(presets);
}

// A collection whose description makes instances from the start (a fixed
// set of the device, such as the homes) counts them in its table size, as
// it counts the instances made later.
void CountInstancesMadeAtCreation(CoRegistry& registry, RegNode* root) {
    // Looks only at the direct children of the root. One instance is enough to call
    // UpdateTableSize, which scans the whole collection itself, hence the break.
    if (!root) return;
    for (const auto& c : root->Children()) {
        auto* collection = static_cast<RegNode*>(c.get());
        for (const auto& i : collection->Children())
            if (IsInstanceId(i->GetId())) {
                registry.UpdateTableSize(collection);
                break;
            }
    }
}
}  // namespace

// Drops the present trees before it builds, so a failure leaves the registry empty; Recreate moves
// its trees out first for that reason. It does not set the created flag: the calculation objects
// stay queued until the caller goes through _SetCreated.
HRESULT CoRegistry::Create(RegTypeEnum type, RevEnum interfaceRev) {
    if (FAILED(_RefuseWhileWaiting("Create"))) return E_REG_BUSY;
    Guard guard = Lock();
    _DestroyTrees();
    // The slot types have to stand before the swap loop further down, which rebuilds each slot for
    // the type kept here.
    if (type == REG_XOL4_PELLOR_VRZ) {
        m_nXol4SlotTypes[0] = 1;
        m_nXol4SlotTypes[1] = 1;
        m_nXol4SlotTypes[2] = 2;
    }
    HRESULT result = S_OK;
    // Too high a revision is no failure: the build goes on with the highest supported one, and
    // S_REG_REVISION_LIMITED tells the caller that it got less than it asked for.
    if (interfaceRev > kHighestInterfaceRev) {
        tqlTraceDlg::PostMsg("[CoRegistry::Create] - Trying to create a registry(%d) greater than that supported (%d).",
                             static_cast<int>(interfaceRev), kHighestInterfaceRev);
        interfaceRev = static_cast<RevEnum>(kHighestInterfaceRev);
        result = S_REG_REVISION_LIMITED;
    }
    HRESULT hr = BuildTrees(type, interfaceRev);
    if (FAILED(hr)) return hr;
    CreateIndexerIndexes(*this, type);
    CreateVelocityPresets(*this);
    CountInstancesMadeAtCreation(*this, m_pDataRoot.get());
    // The description data holds the option slots as some module left them:
    // each is rebuilt for the module type the registry keeps for it.
    if (m_nCategory == REGCAT_XOL4)
        for (int slot = 1; slot <= 3; ++slot) _SwapXol4SlotType(slot);
    if (type == REG_XOL4_PELLOR_VRZ) {
        SetValueAt({RID_Hardware, RID_Slot1ModuleType}, TqlVariant(1));
        SetValueAt({RID_Hardware, RID_Slot3ModuleType}, TqlVariant(2));
        SetValueAt({RID_MotorAxis, RID_DriveType}, TqlVariant(10));
    } else if (type == REG_XOL4_PELLOR_B) {
        SetValueAt({RID_MotorAxis, RID_DriveType}, TqlVariant(1));
    }
    _SetRegistryInterfaceRevsion(type, interfaceRev);
    // Comes after the value writes above, so that whatever they put into the history is dropped
    // and the new registry starts with none.
    m_history.Purge();
    return result;
}

// Works in a fixed order: the reader, then the description tree read through it, then the data
// tree made from the descriptions. When there is no reader for the type and revision it fails
// before it touches type, category or revision.
HRESULT CoRegistry::BuildTrees(RegTypeEnum type, RevEnum interfaceRev) {
    m_pReader.reset(CreateDbSource(type, interfaceRev));
    if (!m_pReader) {
        std::string text;
        RegTypeEnum t = type;
        _GetRegistryTypeString(t, text);
        tqlTraceDlg::PostMsg("[CoRegistry::Create] Error: Failed to get a DbSource for REGType: %s and InterfaceRev: %d",
                             text.c_str(), static_cast<int>(interfaceRev));
        return E_FAIL;
    }
    m_pDescRoot = std::make_unique<DescNode>();
    m_pDescRoot->Initialize(RID_Root, 0);
    m_pDescRoot->SetOwner(this);
    m_pDescRoot->SetAttribute(ATTR_UserVisible, TqlVariant(1));
    AddChildDescNodes(m_pDescRoot.get());

    m_pDataRoot = std::make_unique<RegNode>();
    m_eRegType = type;
    // InitializeCalc drops classes that do not hold for m_nCategory, so the category must be known
    // before data nodes are made.
    _SetRegistryCategory(type);
    m_pDataRoot->CreateFromDesc(m_pDescRoot.get(), 0);
    m_eInterfaceRev = interfaceRev;
    return S_OK;
}

// Builds the tree depth first: each child gets its attributes, is added under its parent, and is
// then passed to this same method for its own children. The reader calls answer 0 while there is
// something to read.
void CoRegistry::AddChildDescNodes(DescNode* node) {
    // A reader holds one walk's cursors, so every level walks with its own.
    std::unique_ptr<DbSource> reader(CreateDbSource(m_pReader->GetRegistryType(),
                                                    static_cast<RevEnum>(m_pReader->GetInterfaceRev())));
    if (!reader) return;
    RegistryIdType childId = 0;
    for (int r = reader->FindFirstChild(node->GetId(), childId); r == 0; r = reader->FindNextChild(childId)) {
        auto child = std::make_unique<DescNode>();
        child->SetOwner(this);
        child->Initialize(childId, 0);
        AttributeIdEnum id = ATTR_NULL;
        TqlVariant value;
        for (int a = reader->FirstAttribute(id, value); a == 0; a = reader->NextAttribute(id, value))
            child->SetAttribute(id, value);
        // The order key belongs to the reader's current child, so it is read before the loop moves
        // on. AddChild takes ownership, which is why the recursion uses the pointer it returns.
        DescNode* added = node->AddChild(std::move(child), reader->GetChildOrderKey());
        AddChildDescNodes(added);
    }
}

void CoRegistry::_PumpMessages() {
    // A count and not a flag, so that a pump entered from inside ProcessIdle does not end the mark
    // of the outer one.
    ++m_nPumping;
    ProcessIdle();
    --m_nPumping;
}

// Guards the calls that replace or delete whole trees. The lock alone cannot keep them out when
// they come on the thread that already holds it, since that thread may take it again. It is asked
// before the lock is taken, so a refused call changes nothing.
HRESULT CoRegistry::_RefuseWhileWaiting(const char* who) const {
    if (!IsWaiting()) return S_OK;
    tqlTraceDlg::PostMsg("[CoRegistry::%s] Error: refused, the registry is waiting for its device", who);
    return E_REG_BUSY;
}

HRESULT CoRegistry::Destroy() {
    if (FAILED(_RefuseWhileWaiting("Destroy"))) return E_REG_BUSY;
    return _DestroyTrees();
}

// The order matters: calculation objects let go of their nodes while the nodes still live, and
// data nodes go before the descriptions they were made from. It also works on a registry without
// trees, which is how the first Create passes through it.
HRESULT CoRegistry::_DestroyTrees() {
    Guard guard = Lock();
    _ClearCreated();
    _DestroyCalcs();
    m_pDataRoot.reset();
    m_pDescRoot.reset();
    m_pReader.reset();
    // Leaves a table of one element holding 0x8400, not an empty one.
    m_sysProgramTable.assign(1, 0x8400);
    return S_OK;
}

// Rebuilds the trees only when the revision differs or force is 1; otherwise they stay and only
// the custom motors are loaded again. The old trees are held aside during the build, either to be
// put back on failure or to supply the values for _Transfer.
HRESULT CoRegistry::Recreate(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseRev, int force) {
    if (FAILED(_RefuseWhileWaiting("Recreate"))) return E_REG_BUSY;
    Guard guard = Lock();
    HRESULT result = S_OK;
    if (interfaceRev > kHighestInterfaceRev) {
        tqlTraceDlg::PostMsg(
            "[CoRegistry::Recreate] - Trying to create a registry(%d) greater than that supported (%d).",
            static_cast<int>(interfaceRev), kHighestInterfaceRev);
        interfaceRev = static_cast<RevEnum>(kHighestInterfaceRev);
        result = S_REG_REVISION_LIMITED;
    }
    // Both are read before _ClearCreated and Create change them; the failure path needs them to
    // bring back the former state.
    const RevEnum oldRev = m_eInterfaceRev;
    const BOOL wasCreated = IsCreated();
    _ClearCreated();
    m_missing.clear();
    if (interfaceRev != oldRev || force == 1) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::Recreate] - ReCreating Registry from IRev %d to IRev %d.",
                                       static_cast<int>(oldRev), static_cast<int>(interfaceRev));
        // Keep the old registry whole until the new one stands, so that a
        // failed rebuild loses nothing.
        _DestroyCalcs();
        // These moves come after _DestroyCalcs, which reaches calculation keys and units through
        // the two roots and would find them empty. Create then calls _DestroyTrees on empty
        // members, so the old trees survive in the locals.
        std::unique_ptr<DbSource> oldReader = std::move(m_pReader);
        std::unique_ptr<DescNode> oldDesc = std::move(m_pDescRoot);
        std::unique_ptr<RegNode> oldData = std::move(m_pDataRoot);
        const RegTypeEnum oldType = m_eRegType;
        const int oldCategory = m_nCategory;
        int oldSlots[3] = {m_nXol4SlotTypes[0], m_nXol4SlotTypes[1], m_nXol4SlotTypes[2]};
        HRESULT hr = Create(type, interfaceRev);
        if (FAILED(hr)) {
            m_pReader = std::move(oldReader);
            m_pDescRoot = std::move(oldDesc);
            m_pDataRoot = std::move(oldData);
            m_eRegType = oldType;
            m_nCategory = oldCategory;
            m_eInterfaceRev = oldRev;
            for (int i = 0; i < 3; ++i) m_nXol4SlotTypes[i] = oldSlots[i];
            // The old objects were deleted before the build, so they are made anew from the
            // restored tree. Category and slot types are put back first because InitializeCalc
            // selects classes by category. The new objects are only queued; _SetCreated runs them
            // if the registry was in use before.
            RemakeCalcs(m_pDataRoot.get());
            if (wasCreated) _SetCreated();
            return hr;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::Recreate] - Create() New Default Registry completed.");
        // Gives the new objects their creation run before the old values arrive. They stay in the
        // queue, so _SetCreated runs them once more when the transferred values and the motors are
        // in place.
        _InvokeCreateCalcObjects();
        _Transfer(m_pDataRoot.get(), oldData.get(), m_missing, 0);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::Recreate] - _Transfer() Data transfer to new registry completed.");
        for (const std::string& name : m_missing)
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::Recreate] - Missing parameter(s) - %s",
                                           name.c_str());
        // Freed only after the transfer has read it, and before the descriptions its nodes were
        // made from.
        oldData.reset();
        oldDesc.reset();
    }
    // The custom motors are rebuilt for the base revision the device has now.
    const HRESULT motors = LoadCustomMotors(baseRev);
    if (m_nCategory == REGCAT_XOL4) _SetcvxMotortypeUpload();
    // After a failed motor load the created flag stays cleared and the queued objects do not run.
    // That failure is also what the caller gets, ahead of S_REG_REVISION_LIMITED.
    if (SUCCEEDED(motors)) _SetCreated();
    _SetRegistryInterfaceRevsion(type, interfaceRev);
    m_history.Purge();
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::Recreate] - function completed");
    return FAILED(motors) ? motors : result;
}

// Walks the tree from parent to children and makes an object for each node that has a numeric
// support class. Passing FALSE leaves them in m_newCalcs, so none runs before all of them exist.
void CoRegistry::RemakeCalcs(RegNode* node) {
    if (!node) return;
    TqlVariant supportClass;
    int64_t classId = 0;
    if (node->GetAttribute(ATTR_SupportClass, supportClass) && VariantToInt64(supportClass, classId))
        InitializeCalc(node, static_cast<int>(classId), FALSE);
    for (const auto& c : node->Children()) RemakeCalcs(static_cast<RegNode*>(c.get()));
}

// The revision has a different home for each family, and the range test on type relies on the
// order of the enum values. Types outside the named families get it only from revision 10 on: 9
// writes nothing, 10 writes RID_RegistryRevision. It reads m_nCategory, so it must follow
// BuildTrees.
void CoRegistry::_SetRegistryInterfaceRevsion(RegTypeEnum type, RevEnum interfaceRev) {
    TqlVariant value(static_cast<unsigned short>(interfaceRev));
    if (m_nCategory == REGCAT_XOL4) {
        SetValueAt({RID_ProductRevInfo, RID_UserAppRegRev}, value);
    } else if ((type >= REG_KORWYB && type <= REG_VYXIDN) || type == REG_OVM || type == REG_KOR2OVD) {
        SetValueAt({RID_ProductRevInfo, RID_cvxUserAppRegRev}, value);
    } else if (interfaceRev >= 10) {
        SetValueAt({RID_ProductRevInfo, RID_RegistryRevision}, value);
    }
}

// Writes a value by a short list of ids. The path starts all zero and takes at most
// MAX_REGISTRY_DEPTH - 1 ids, so it always ends in a zero; further ids are dropped. The result is
// not reported, so writing to a node that this registry does not have simply does nothing.
void CoRegistry::SetValueAt(std::initializer_list<RegistryIdType> address, const TqlVariant& value) {
    RegistryIdType path[MAX_REGISTRY_DEPTH] = {};
    size_t i = 0;
    for (RegistryIdType id : address)
        if (i + 1 < MAX_REGISTRY_DEPTH) path[i++] = id;
    TqlVariant v(value);
    SetAttribute(path, ATTR_cvxValue, v);
}

// Sets the flag first, then runs the queued calculation objects, and makes the encoder counts
// object the first time there is a data tree. A nested call on the same thread only sets flag and
// state: the objects it leaves queued are picked up by the outer RunNewCalcs, which loops until
// the queue is empty.
void CoRegistry::_SetCreated() {
    Guard guard = Lock();
    m_nFlags |= FLAG_CREATED;
    if (t_setCreatedDepth == 0) {
        ++t_setCreatedDepth;
        RunNewCalcs();
        if (!m_pEncoderCounts && m_pDataRoot) {
            m_pEncoderCounts = std::make_unique<CalcEncoderCounts>();
            m_pEncoderCounts->GetICalculationObject()->SetRegistry(&m_xRegistry);
            m_pEncoderCounts->Invoke();
        }
        --t_setCreatedDepth;
    }
    SetRegistryState(REGSTATE_CREATED);
}

void CoRegistry::_ClearCreated() {
    Guard guard = Lock();
    m_nFlags &= static_cast<uint16_t>(~FLAG_CREATED);
    SetRegistryState(REGSTATE_NONE);
}

BOOL CoRegistry::IsCreated() const { return (m_nFlags & FLAG_CREATED) ? TRUE : FALSE; }

// ---- type, category, depth and drive type ----

std::string CoRegistry::_GetStrRegistryType() const { return RegistryTypeRegText(m_eRegType); }

RegTypeEnum CoRegistry::_GetRegistryTypeFromString(const std::string& text) { return RegistryTypeFromText(text); }

HRESULT CoRegistry::_GetRegistryTypeString(RegTypeEnum& type, std::string& text) {
    return RegistryTypeDisplayText(type, text);
}

HRESULT CoRegistry::_GetRegistryType(RegTypeEnum& type, DevInfo& device) {
    return RegistryTypeFromIdentity(device.GetProductSubGroup(), device.GetOption1ID(), device.GetOption3ID(), type);
}

void CoRegistry::_SetRegistryCategory(RegTypeEnum type) { m_nCategory = RegistryCategoryOf(type); }

unsigned CoRegistry::GetRegistryDepth() const { return RegistryDepthForRevision(m_eInterfaceRev); }

// The address of the drive type depends on the category. E_FAIL covers a category without one, a
// node that cannot be read and a value that is no number; driveType is then left as it was. Only
// the low 16 bits of the value are kept.
HRESULT CoRegistry::GetDriveType(unsigned short& driveType) {
    RegistryIdType address[MAX_REGISTRY_DEPTH];
    if (!DriveTypeAddress(m_nCategory, address)) return E_FAIL;
    TqlVariant value;
    int64_t n = 0;
    if (FAILED(GetAttribute(address, ATTR_cvxValue, value)) || !VariantToInt64(value, n)) return E_FAIL;
    driveType = static_cast<unsigned short>(n);
    return S_OK;
}

HRESULT CoRegistry::SetDriveType(unsigned short driveType) {
    RegistryIdType address[MAX_REGISTRY_DEPTH];
    if (!DriveTypeAddress(m_nCategory, address)) return E_FAIL;
    TqlVariant value(driveType);
    HRESULT hr = SetAttribute(address, ATTR_cvxValue, value);
    // A failed write is reported only for the module and Xol4 categories; the others answer S_OK
    // as soon as they have an address for the drive type.
    return (m_nCategory == REGCAT_MODULE || m_nCategory == REGCAT_XOL4) ? hr : S_OK;
}

// ---- nodes and attributes ----

RegNode* CoRegistry::GetRegNode(const RegistryIdType* address) {
    Guard guard = Lock();
    if (!m_pDataRoot || !address) return nullptr;
    const RegistryIdType* path = address;
    return dynamic_cast<RegNode*>(m_pDataRoot->FindByAddress(path));
}

RegNode* CoRegistry::GetRegNode(const char* name, int length) {
    Guard guard = Lock();
    if (!m_pDataRoot || !name) return nullptr;
    const char* text = name;
    return dynamic_cast<RegNode*>(m_pDataRoot->FindByName(text, length));
}

DescNode* CoRegistry::GetDescNode(const RegistryIdType* address) {
    Guard guard = Lock();
    if (!m_pDescRoot || !address) return nullptr;
    const RegistryIdType* path = address;
    return m_pDescRoot->FindByAddress(path);
}

DescNode* CoRegistry::GetDescNode(const char* name, int length) {
    Guard guard = Lock();
    if (!m_pDescRoot || !name) return nullptr;
    const char* text = name;
    return m_pDescRoot->FindByName(text, length);
}

HRESULT CoRegistry::GetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(address);
    return (node && node->GetAttribute(attribute, value)) ? S_OK : E_FAIL;
}

HRESULT CoRegistry::GetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(dottedName, -1);
    return (node && node->GetAttribute(attribute, value)) ? S_OK : E_FAIL;
}

HRESULT CoRegistry::SetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(address);
    // Whatever failure code the node gives, the caller sees only E_FAIL, the same as for a node
    // that does not exist.
    return (node && SUCCEEDED(node->SetAttribute(attribute, value))) ? S_OK : E_FAIL;
}

HRESULT CoRegistry::SetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(dottedName, -1);
    return (node && SUCCEEDED(node->SetAttribute(attribute, value))) ? S_OK : E_FAIL;
}

HRESULT CoRegistry::GetPublisher(const RegistryIdType* address, IDataPublisher*& publisher) {
    Guard guard = Lock();
    // Cleared first, so that the caller has a null pointer when the node is not found.
    publisher = nullptr;
    RegNode* node = GetRegNode(address);
    if (!node) return E_FAIL;
    return node->GetPublisherPart(publisher);
}

// ---- instances ----

void CoRegistry::UpdateTableSize(RegNode* collection) {
    TqlVariant def;
    if (!collection->GetAttribute(ATTR_DefaultInstance, def)) return;
    RegNode* tableSize = nullptr;
    int highest = -1;
    for (const auto& c : collection->Children()) {
        if (c->GetId() == RID_TableSize) tableSize = static_cast<RegNode*>(c.get());
        if (IsInstanceId(c->GetId())) highest = std::max(highest, static_cast<int>(InstanceNumberOf(c->GetId())));
    }
    if (!tableSize) return;
    TqlVariant size(highest + 1);
    // The cast picks the overload that takes a subscriber; a bare nullptr would not say which one
    // is meant.
    tableSize->SetAttribute(ATTR_cvxValue, size, static_cast<IDataSubscriber*>(nullptr), TRUE);
}

HRESULT CoRegistry::CreateInstance(const RegistryIdType* collection, RegistryIdType placeholder,
                                   RegistryIdType& newInstance) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(collection);
    if (!node) return E_INVALIDARG;
    // The new instance's objects wait until all its parameters are made and
    // then run: an object that follows a sibling parameter (a velocity's or
    // an acceleration's units follow the instance's time base, made after
    // them) finds it on its first run and subscribes to it.
    HRESULT hr = E_FAIL;
    {
        // Counts up for the length of this block, and the destructor counts down on every way out.
        // While the count is above 0, InitializeCalc queues objects even when asked to run them at
        // once.
        struct Held {
            int& count;
            explicit Held(int& c) : count(c) { ++count; }
            ~Held() { --count; }
        } held(m_nHeldCalcs);
        hr = node->CreateInstance(placeholder, newInstance);
    }
    if (SUCCEEDED(hr)) UpdateTableSize(node);
    // Inside an outer hold the queue is left to the outermost call, and in a registry not yet
    // created it is left to _SetCreated. This also runs when the creation failed, for objects that
    // were queued before the failure.
    if (IsCreated() && m_nHeldCalcs == 0) RunNewCalcs(IsTracing());
    return hr;
}

// Makes an instance with a number the caller chooses. The created flag is taken away meanwhile and
// then set again, and it is _SetCreated that runs the calculation objects queued for the new
// parameters.
HRESULT CoRegistry::CreateSpecificInstance(const RegistryIdType* collection, RegistryIdType placeholder,
                                           short number) {
    Guard guard = Lock();
    const BOOL wasCreated = IsCreated();
    if (wasCreated) _ClearCreated();
    HRESULT hr = E_INVALIDARG;
    if (RegNode* node = GetRegNode(collection)) {
        // The high byte of the placeholder names the kind and the low byte becomes the number:
        // 0x9EFF with number 3 gives 0x9E03. Only the low eight bits of number count.
        hr = node->CreateSpecificInstance((placeholder & 0xFF00) | (static_cast<RegistryIdType>(number) & 0xFF),
                                          nullptr);
        if (SUCCEEDED(hr)) UpdateTableSize(node);
    }
    if (wasCreated) _SetCreated();
    return hr;
}

// Removes an instance with everything below it; the root has no parent and is refused. Pending
// polls are dropped while the node still stands in the tree. With instances 0, 1 and 5, deleting 5
// brings the table size to 2, but deleting 1 leaves it at 6.
HRESULT CoRegistry::DeleteInstance(const RegistryIdType* instance) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(instance);
    if (!node || !node->GetParent()) return E_INVALIDARG;
    RegNode* parent = static_cast<RegNode*>(node->GetParent());
    node->ForgetPendingPolls();
    std::unique_ptr<DescNode> gone = parent->RemoveChild(node);
    // Deletes the instance before the new table size is written, so whatever that write sets off
    // no longer meets the old nodes.
    gone.reset();
    UpdateTableSize(parent);
    return S_OK;
}

HRESULT CoRegistry::RenumberInstance(const RegistryIdType* instance, short& number) {
    Guard guard = Lock();
    number = -1;
    RegNode* node = GetRegNode(instance);
    if (!node) return E_INVALIDARG;
    return node->RenumberInstance(number);
}

// ---- calculation objects ----

HRESULT CoRegistry::InitializeCalc(RegNode* node, int classId, int invokeNow) {
    Guard guard = Lock();
    const CalcClassFactory::ClassInfo* info = CalcClassFactory::Find(classId);
    if (!node || !info || !info->className || !CalcClassFactory::HoldsFor(*info, m_nCategory)) return S_OK;
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
    RegistryIdType* cursor = address;
    node->GetRegAddr(cursor, MAX_REGISTRY_DEPTH);
    int key = static_cast<int>(node->GetId());
    if (info->instanceKey) {
        TqlVariant instance;
        int64_t id = 0;
        // The instance id fills the upper 16 bits, which keeps the same parameter of different
        // instances apart: node 0x2345 in instance 0x9E03 gets the key 0x9E032345.
        if (node->GetAttribute(ATTR_cvxInstanceId, instance) && VariantToInt64(instance, id))
            key |= static_cast<int>((static_cast<uint32_t>(id) & 0xFFFF) << 16);
    }
    std::unique_ptr<KorBaseCalculationObject> object = m_pFactory->Make(classId, *this, address);
    if (!object) return S_OK;
    object->SetCalcId(key);
    object->SetRegAddr(address);
    object->GetICalculationObject()->SetRegistry(&m_xRegistry);
    // An object already under the key is released and deleted, never left
    // behind still subscribed to its publishers.
    if (std::unique_ptr<KorBaseCalculationObject> old = TakeCalc(key)) old->ReleaseRegistry();
    // Must follow TakeCalc, which sets the key of the replaced object's node to 0; that node may
    // be this very one.
    node->SetCalcKey(key);
    KorBaseCalculationObject* raw = object.get();
    // The map owns the object from here on and the queue gets the bare pointer, so every way of
    // deleting an object has to take it off the queue too.
    m_calcs[key] = {std::move(object), node};
    if (invokeNow && m_nHeldCalcs == 0) raw->Invoke();
    else if (info->queueAtHead) m_newCalcs.push_front(raw);
    else m_newCalcs.push_back(raw);
    return S_OK;
}

// Takes an object out of all three places that know it, the node's key, the map and the queue, and
// passes ownership to the caller. Null means there is nothing under the key. The node's key is
// cleared only if it still names this object.
std::unique_ptr<KorBaseCalculationObject> CoRegistry::TakeCalc(int key) {
    auto it = m_calcs.find(key);
    if (it == m_calcs.end()) return nullptr;
    std::unique_ptr<KorBaseCalculationObject> object = std::move(it->second.object);
    if (it->second.node && it->second.node->GetCalcKey() == key) it->second.node->SetCalcKey(0);
    m_calcs.erase(it);
    // Without this, RunNewCalcs would later call Invoke on a deleted object.
    m_newCalcs.erase(std::remove(m_newCalcs.begin(), m_newCalcs.end(), object.get()), m_newCalcs.end());
    return object;
}

// The interface still belongs to the object in m_calcs and is valid only until that object is
// deleted or replaced.
HRESULT CoRegistry::GetCalculationObject(int key, ICalculationObject** object) {
    Guard guard = Lock();
    if (object) *object = nullptr;
    auto it = m_calcs.find(key);
    if (it == m_calcs.end() || !object) return E_FAIL;
    *object = it->second.object->GetICalculationObject();
    return S_OK;
}

HRESULT CoRegistry::DeleteCalc(int key) {
    Guard guard = Lock();
    std::unique_ptr<KorBaseCalculationObject> object = TakeCalc(key);
    return object ? S_OK : E_FAIL;
}

void CoRegistry::DeleteCalcOf(RegNode* node) {
    Guard guard = Lock();
    auto it = m_calcs.find(node->GetCalcKey());
    // Nodes can share a key when it holds no instance id, so the entry is deleted only if it
    // really belongs to this node. The object returned by TakeCalc is not kept and dies here.
    if (it != m_calcs.end() && it->second.node == node) TakeCalc(it->first);
}

// Moves the objects of an instance's direct children to the keys of its new number, so that
// lookups by key still find them.
HRESULT CoRegistry::RenumberCalcObjects(RegNode* instance, short number) {
    Guard guard = Lock();
    for (const auto& c : instance->Children()) {
        RegNode* child = static_cast<RegNode*>(c.get());
        const int key = child->GetCalcKey();
        if (!key) continue;
        // Replaces only the number byte of the key: 0x9E032345 with number 5 becomes 0x9E052345.
        // The number has to lie within 0 to 255, as a larger one would carry into the byte above.
        const int fresh = (key & ~0x00FF0000) + (static_cast<int>(number) << 16);
        auto it = m_calcs.find(key);
        if (it == m_calcs.end() || fresh == key) continue;
        // The entry is moved out before the new key is cleared and filled. The object itself stays
        // where it is in memory, so a pointer to it in m_newCalcs remains valid.
        CalcEntry entry = std::move(it->second);
        m_calcs.erase(it);
        if (std::unique_ptr<KorBaseCalculationObject> displaced = TakeCalc(fresh)) displaced->ReleaseRegistry();
        entry.object->SetCalcId(fresh);
        m_calcs[fresh] = std::move(entry);
        child->SetCalcKey(fresh);
    }
    return S_OK;
}

void CoRegistry::RunNewCalcs(bool log) {
    if (log) {
        m_traceLog.Add("\n===Invoke Calculation and Unit Objects===\"");
        m_traceLog.EndLine();
    }
    // Each object leaves the queue before it runs, since its run may queue further objects or
    // delete some, itself included. Looping until the queue is empty also runs those added on the
    // way.
    while (!m_newCalcs.empty()) {
        KorBaseCalculationObject* object = m_newCalcs.front();
        m_newCalcs.pop_front();
        const std::string name = log ? object->GetStrClassName() : std::string();  // the run may delete it
        object->Invoke();
        if (log) {
            m_traceLog.Add("Invoke Class: " + name);
            m_traceLog.EndLine();
        }
    }
}

HRESULT CoRegistry::_InvokeCreateCalcObjects() {
    Guard guard = Lock();
    // Iterates over a copy because a run may change the queue. TakeCalc removes deleted objects
    // from the real queue, so the search there keeps their stale pointers from being called. The
    // queue is not emptied: the same objects get their normal Invoke later.
    const std::deque<KorBaseCalculationObject*> queued = m_newCalcs;
    for (KorBaseCalculationObject* object : queued)
        if (std::find(m_newCalcs.begin(), m_newCalcs.end(), object) != m_newCalcs.end()) object->InvokeAtCreate();
    return S_OK;
}

HRESULT CoRegistry::_InvokeNewCalcObjects() {
    Guard guard = Lock();
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_InvokeNewCalcObjects] - Invoking Calculation Objects (qty:%d)",
                                   static_cast<int>(m_newCalcs.size()));
    RunNewCalcs(IsTracing());
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_InvokeNewCalcObjects] - completed ");
    return S_OK;
}

// Runs every calculation object again, or with initialize 1 puts each through Initialize instead.
// The registry state and the stamping mark are saved and put back, so the recalculation leaves
// neither changed.
HRESULT CoRegistry::_InvokeAllCalcs(int initialize) {
    Guard guard = Lock();
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_InvokeAllCalcs] - Envoke all Calc objects (qty: %d) ",
                                   static_cast<int>(m_calcs.size()));
    const BOOL stamping = m_bStamping;
    const uint32_t state = m_nState;
    // Keeps SetTargetModified from writing a new sequence id for values that change during the
    // recalculation.
    m_bStamping = TRUE;
    // A recalculation of the whole project is no change for the device.
    const RegNode::NotAnEdit recalculating;
    if (m_pEncoderCounts) {
        // The encoder counts object is not in m_calcs, so the loops below do not reach it. It is
        // released and bound to the registry again before it runs.
        m_pEncoderCounts->ReleaseRegistry();
        m_pEncoderCounts->GetICalculationObject()->SetRegistry(&m_xRegistry);
        m_pEncoderCounts->Invoke();
    }
    // An object's run may delete others: every key is looked up again.
    std::vector<int> keys;
    for (const auto& entry : m_calcs) keys.push_back(entry.first);
    // A pass of its own, so that all objects are marked as initializing before the first
    // Initialize can set off any of the others.
    if (initialize == 1)
        for (int key : keys)
            if (auto it = m_calcs.find(key); it != m_calcs.end()) it->second.object->SetStateToInitializing();
    for (int key : keys) {
        auto it = m_calcs.find(key);
        if (it == m_calcs.end()) continue;
        if (initialize == 1) it->second.object->Initialize();
        else it->second.object->Invoke();
    }
    m_nState = state;
    m_bStamping = stamping;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_InvokeAllCalcs] - completed ");
    return S_OK;
}

// Detaches every object while all of them still exist, and only then deletes them. It has to run
// before the trees go, because it clears keys and units in the nodes.
HRESULT CoRegistry::_DestroyCalcs() {
    Guard guard = Lock();
    if (m_pDescRoot) {
        if (m_pDataRoot) {
            m_pDataRoot->ClearCalcKeys();
            m_pDataRoot->ReleaseUnitsTree();
        }
        m_pDescRoot->ReleaseUnitsTree();
    }
    for (auto& entry : m_calcs) entry.second.object->ReleaseRegistry();
    if (m_pEncoderCounts) m_pEncoderCounts->ReleaseRegistry();
    m_pEncoderCounts.reset();
    m_newCalcs.clear();
    // The swap empties m_calcs before the first destructor runs, so a call that leads back to
    // TakeCalc or DeleteCalc finds no half-deleted entry.
    std::map<int, CalcEntry> gone;
    gone.swap(m_calcs);
    gone.clear();
    return S_OK;
}

// ---- target modified and state ----

void CoRegistry::SetTargetModified(bool onDrive) {
    Guard guard = Lock();
    m_nFlags |= FLAG_TARGET_MODIFIED;
    // While polling is suspended (a transfer, a load) the values come from
    // the device or a file, not from the user: no new sequence id.
    if (m_eInterfaceRev < 24 || m_bStamping || GetSuspendCount() != 0) return;
    if (!onDrive && GetRegistrySubstate() != REGSUB_OFFLINE) m_bEditNotOnDevice = true;
    // Writing the id is itself a value change. If it leads back here, the mark makes that call
    // return before it stamps again.
    m_bStamping = TRUE;
    uint32_t stamp = static_cast<uint32_t>(std::time(nullptr));
    // A download stamps the project with the same clock: an edit made within
    // that second must still differ from what the drive holds.
    RegistryIdType heldAt[MAX_REGISTRY_DEPTH] = {RID_ProductRevInfo, RID_SequenceID, 0, 0, 0};
    TqlVariant heldValue;
    int64_t held = 0;
    // With 1000 held and the clock at 1000 the stamp becomes 1001; with the clock at 1002 it stays
    // 1002. A held value ahead of the clock is also raised by one, so the id still changes.
    // UINT32_MAX is excluded because adding one would not fit in 32 bits.
    if (RegNode* node = GetRegNode(heldAt); node && node->GetAttribute(ATTR_cvxValue, heldValue) &&
                                             VariantToInt64(heldValue, held) && held >= stamp && held < UINT32_MAX)
        stamp = static_cast<uint32_t>(held + 1);
    {
        // The stamp is the registry's own: a download gives it to the device.
        const RegNode::NotAnEdit stamping;
        SetValueAt({RID_ProductRevInfo, RID_SequenceID}, TqlVariant(static_cast<unsigned int>(stamp)));
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::SetTargetModified] FYI, ProductRevInfo.SequenceID set to %d",
                                   static_cast<int>(stamp));
    m_bStamping = FALSE;
}

void CoRegistry::ClearTargetModified() {
    Guard guard = Lock();
    m_nFlags &= static_cast<uint16_t>(~FLAG_TARGET_MODIFIED);
}

BOOL CoRegistry::IsTargetModified() const { return (m_nFlags & FLAG_TARGET_MODIFIED) ? TRUE : FALSE; }

HRESULT CoRegistry::_ResetUpdateFlags() {
    Guard guard = Lock();
    if (m_pDataRoot) m_pDataRoot->ResetUpdateFlags();
    // An offline registry stays offline; any other substate returns to online once the update
    // flags are cleared.
    if (GetRegistrySubstate() != REGSUB_OFFLINE) SetRegistrySubstate(REGSUB_ONLINE);
    return S_OK;
}

HRESULT CoRegistry::_RecalculateEnumRegistrySubstate() {
    Guard guard = Lock();
    if (GetRegistrySubstate() > 4) return E_FAIL;
    if (GetRegistrySubstate() == REGSUB_RAM_UPDATE && m_pDataRoot) {
        // The search starts from 1, and only if the tree leaves it at 1 does the substate go from
        // RAM update back to online. Other substates up to 4 are left alone, and higher ones are
        // refused.
        int state = 1;
        m_pDataRoot->FindUpdateState(state);
        if (state == 1) SetRegistrySubstate(REGSUB_ONLINE);
    }
    return S_OK;
}

// ---- state kept for the interface ----

void CoRegistry::AddSysProgramInstance(unsigned short instance) {
    Guard guard = Lock();
    // Keeps each instance once, in the order of first arrival.
    if (std::find(m_sysProgramInstances.begin(), m_sysProgramInstances.end(), instance) == m_sysProgramInstances.end())
        m_sysProgramInstances.push_back(instance);
}

// Slots count from 1 to 3 and are stored at 0 to 2; any other number is refused. This only records
// the type: the slot's nodes are not rebuilt here.
bool CoRegistry::SetXol4SlotType(int slot, int type) {
    if (slot < 1 || slot > 3) return false;
    m_nXol4SlotTypes[slot - 1] = type;
    return true;
}

bool CoRegistry::GetXol4SlotType(int slot, int& type) const {
    if (slot < 1 || slot > 3) return false;
    type = m_nXol4SlotTypes[slot - 1];
    return true;
}

// ---- history ----

HRESULT CoRegistry::RecordNodeChange(DescNode* node, TqlVariant previous) {
    Guard guard = Lock();
    m_history.Record(GetVarHandle(node), previous);
    return S_OK;
}

int CoRegistry::GetFirstHistoryVarHandle(POSITION& position) {
    Guard guard = Lock();
    return m_history.GetFirst(position);
}

// The lock is held for one step only. A caller that needs a walk undisturbed by new changes has to
// hold the registry's lock from GetFirstHistoryVarHandle to the end.
int CoRegistry::GetNextHistoryVarHandle(POSITION& position) {
    Guard guard = Lock();
    return m_history.GetNext(position);
}

HRESULT CoRegistry::GetHistory(int handle, std::vector<TqlVariant>& values) {
    Guard guard = Lock();
    return m_history.Get(handle, values);
}

HRESULT CoRegistry::PurgeHistory() {
    Guard guard = Lock();
    m_history.Purge();
    return S_OK;
}

void CoRegistry::SetHistoryCallback(HWND window, int message) {
    Guard guard = Lock();
    m_history.SetCallback(window, static_cast<UINT>(message));
}

void CoRegistry::ClearHistoryCallback() {
    Guard guard = Lock();
    m_history.ClearCallback();
}
