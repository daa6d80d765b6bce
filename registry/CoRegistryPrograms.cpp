// CoRegistry: packing and unpacking of program blobs and the system-program
// table (see ProgramBlob.h for the byte forms).
#include <algorithm>

#include "corelib/LockedBoxes.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/ProgramNodes.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

namespace {

// Packs and unpacks the code and cabinet blobs of program instances in place, and keeps the table
// that maps a system program number to its instance id. EncodePrograms and DecodePrograms are
// inverses that use the stored start offset to tell which form an instance is in.
// GetEncodeProgramInstance fills the table on demand, _DeleteSystemPrograms cuts it back to two
// entries, and _EncodeAutoStartProgram generates code from it, so that one belongs after the table
// is complete. These methods take the registry lock themselves and some call each other while
// holding it, so the lock must allow re-entry by the same thread.
constexpr unsigned kProgramKeptAlways = 10;  // survives every rebuild of the system programs
constexpr unsigned kMaxProgramNumber = 254;  // 0xFF is the placeholder instance

// Accepts a null node, so callers can pass the result of ChildOf unchecked. On failure out keeps
// its old value; on success the number is cut to its low 16 bits.
bool WordOf(RegNode* node, uint16_t& out) {
    TqlVariant v;
    int64_t n = 0;
    if (!node || !node->GetAttribute(ATTR_cvxValue, v) || !VariantToInt64(v, n)) return false;
    out = static_cast<uint16_t>(n);
    return true;
}

// The node is dereferenced without a test, so callers must have ruled out null first.
HRESULT StoreWord(RegNode* node, AttributeIdEnum id, uint16_t value) {
    TqlVariant v(value);
    return node->SetAttribute(id, v, static_cast<IDataSubscriber*>(nullptr), TRUE);
}

// The nodes of one program instance that packing and unpacking use.
struct ProgramNodes {
    // These pointers are borrowed from the registry tree: they are good only while the lock is
    // held and the instance exists.
    CByteArray* code = nullptr;
    CByteArray* cabinet = nullptr;
    RegNode* ipStart = nullptr;
    RegNode* compression = nullptr;
};

}  // namespace

// A missing collection is success here, as there is nothing to pack, whereas DecodePrograms treats
// a missing or empty one as an error. The walk stops at the first program that can't be packed;
// those before it stay packed.
HRESULT CoRegistry::EncodePrograms(RegistryIdType object) {
    Guard guard = Lock();
    const ProgramObjectInfo* info = FindProgramObject(object);
    RegNode* collection = m_pDataRoot ? ChildOf(m_pDataRoot.get(), object) : nullptr;
    if (!collection) return S_OK;
    for (const auto& c : collection->Children()) {
        RegNode* instance = static_cast<RegNode*>(c.get());
        if (!IsProgramInstanceId(instance->GetId())) continue;
        ProgramNodes p{BytesOf(ChildOf(instance, RID_Code)), BytesOf(ChildOf(instance, RID_cvxCabinet)),
                       ChildOf(instance, RID_IPStartOffset), ChildOf(instance, RID_CompressionType)};
        uint16_t ipStart = 0;
        // WordOf tests ipStart for null itself; the other three need the explicit test because
        // they are dereferenced below.
        if (!p.code || !p.cabinet || !p.compression || !WordOf(p.ipStart, ipStart)) return S_OK;
        const int number = static_cast<int>(InstanceNumberOf(instance->GetId()));
        // This test makes a repeated encode harmless: without it, blobs already packed would be
        // packed a second time.
        if (ProgramBlob::IsPacked(*p.code, *p.cabinet, ipStart, m_eInterfaceRev)) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[CoRegistry::EncodePrograms] %s Program %d is packed already",
                                           info ? info->name : "", number);
            continue;
        }
        ProgramBlob::Packing packing;
        if (FAILED(ProgramBlob::Pack(*p.code, *p.cabinet, m_eInterfaceRev, packing))) {
            char text[128];
            std::snprintf(text, sizeof text, "%s Program %d is to big - Cannot continue", info ? info->name : "",
                          number);
            lockedboxes::ShowBox(text, MB_OK);  // after the lock: see CoRegistry::Mutex
            return E_FAIL;
        }
        // The percentage is the size that remains, not the saving: 2000 bytes stored as 500 gives
        // 500 * 100 / 2000 = 25.
        if (packing.compressed)
            tqlTraceDlg::PostMsgWithFilter(
                TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::EncodePrograms] Compressed a cabinet blob %d to %d (%d percent)",
                static_cast<int>(packing.cabinetSize), static_cast<int>(packing.storedCabinet),
                static_cast<int>(packing.storedCabinet * 100 / packing.cabinetSize));
        StoreWord(p.compression, ATTR_cvxValue, packing.compressionType);
        StoreWord(p.compression, ATTR_korValue, packing.compressionType);
        // This offset marks the instance as packed. DecodePrograms skips an instance whose offset
        // is kNotPacked, so it must be stored along with the new blobs.
        StoreWord(p.ipStart, ATTR_cvxValue, packing.ipStartOffset);
    }
    return S_OK;
}

// After a failure the instances already unpacked carry kNotPacked, so another call passes over
// them and resumes at the one that failed.
HRESULT CoRegistry::DecodePrograms(RegistryIdType object) {
    Guard guard = Lock();
    const ProgramObjectInfo* info = FindProgramObject(object);
    RegNode* collection = m_pDataRoot ? ChildOf(m_pDataRoot.get(), object) : nullptr;
    if (!collection || collection->Children().empty()) return E_FAIL;
    for (const auto& c : collection->Children()) {
        RegNode* instance = static_cast<RegNode*>(c.get());
        if (!IsProgramInstanceId(instance->GetId())) continue;
        ProgramNodes p{BytesOf(ChildOf(instance, RID_Code)), BytesOf(ChildOf(instance, RID_cvxCabinet)),
                       ChildOf(instance, RID_IPStartOffset), ChildOf(instance, RID_CompressionType)};
        uint16_t ipStart = 0, compression = 0;
        if (!p.code || !p.cabinet || !WordOf(p.ipStart, ipStart)) return S_OK;
        // Tested before the compression type is read, so an unpacked instance needs no readable
        // compression node.
        if (ipStart == ProgramBlob::kNotPacked) continue;
        if (!WordOf(p.compression, compression)) return S_OK;
        if (FAILED(ProgramBlob::Unpack(*p.code, *p.cabinet, ipStart, compression))) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[CoRegistry::DecodePrograms] %s Program %d can not be unpacked: "
                                           "IPStartOffset %d, %d bytes of code, compression %d",
                                           info ? info->name : "", static_cast<int>(InstanceNumberOf(instance->GetId())),
                                           ipStart, static_cast<int>(p.code->size()), compression);
            return E_FAIL;
        }
        // Unpacked now: a second decode must not strip the code again.
        StoreWord(p.ipStart, ATTR_cvxValue, ProgramBlob::kNotPacked);
    }
    return S_OK;
}

// Returns a copy taken under the lock, so the caller can read it freely but doesn't see later
// changes. The index is the program number, and 0 means no instance.
std::vector<RegistryIdType> CoRegistry::GetSysProgramTable() const {
    Guard guard = Lock();
    return m_sysProgramTable;
}

// Looks the program up and makes its instance if the table has none. The out parameter is written
// only when the call succeeds.
HRESULT CoRegistry::GetEncodeProgramInstance(unsigned short program, RegistryIdType& instance) {
    Guard guard = Lock();
    if (program > kMaxProgramNumber) return E_INVALIDARG;
    // A slot holding 0 counts as absent, just like a number beyond the table's end.
    if (program < m_sysProgramTable.size() && m_sysProgramTable[program]) {
        instance = m_sysProgramTable[program];
        return S_OK;
    }
    // Instance 0 is the auto-start program's: it is made first so that no
    // other program takes its number.
    if (FAILED(_CreateProgramInstances(RID_SysProgram, 1))) return E_FAIL;
    if (program == 0) {
        instance = m_sysProgramTable[0] = 0x8400;
        return S_OK;
    }
    const RegistryIdType collection[MAX_REGISTRY_DEPTH] = {RID_SysProgram, 0, 0, 0, 0};
    RegistryIdType made = 0;
    if (FAILED(CreateInstance(collection, RID_ProgramInstance, made)) || !IsInstanceId(made)) return E_FAIL;
    // Only ever grows the table. With 11 entries and program 20 it becomes 21 long, and slots 11
    // to 19 hold 0 until those programs are asked for.
    if (m_sysProgramTable.size() <= program) m_sysProgramTable.resize(program + 1u, 0);
    m_sysProgramTable[program] = made;
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_SysProgram, made, 0, 0, 0};
    RegNode* madeNode = GetRegNode(at);
    char name[32];
    // The name carries the program number, not the instance id: program 5 becomes "AutoStart5"
    // whichever instance it was given.
    std::snprintf(name, sizeof name, "AutoStart%d", program);
    CByteArray* cabinet = BytesOf(ChildOf(madeNode, RID_cvxCabinet));
    RegNode* nameNode = ChildOf(madeNode, RID_Name);
    if (!madeNode || !cabinet || !nameNode) return E_FAIL;
    TqlVariant text(name);
    if (FAILED(nameNode->SetAttribute(ATTR_cvxValue, text))) return E_FAIL;
    cabinet->clear();
    instance = made;
    return S_OK;
}

// Removes the system program instances except 0x8400 and the one of program 10. Numbers 1 to 9
// lose their table entries, so the next request for one makes a new instance.
HRESULT CoRegistry::_DeleteSystemPrograms() {
    Guard guard = Lock();
    RegNode* collection = m_pDataRoot ? ChildOf(m_pDataRoot.get(), RID_SysProgram) : nullptr;
    if (!collection) return E_FAIL;
    RegistryIdType kept = 0;
    // Fetched, or made if absent, before anything is deleted, so a failure here leaves the
    // existing programs in place.
    if (FAILED(GetEncodeProgramInstance(kProgramKeptAlways, kept)) || !kept) return E_FAIL;
    // The ids are gathered first because deleting an instance changes the child list this loop
    // walks.
    std::vector<RegistryIdType> doomed;
    for (const auto& c : collection->Children())
        if (IsInstanceId(c->GetId()) && c->GetId() != 0x8400 && c->GetId() != kept) doomed.push_back(c->GetId());
    for (RegistryIdType id : doomed) {
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_SysProgram, id, 0, 0, 0};
        DeleteInstance(at);
    }
    // Gives 11 zeroed slots, 0 to 10, which drops the ids of deleted instances; the two survivors
    // are then put back.
    m_sysProgramTable.assign(kProgramKeptAlways + 1, 0);
    m_sysProgramTable[0] = 0x8400;
    m_sysProgramTable[kProgramKeptAlways] = kept;
    UpdateTableSize(collection);
    return S_OK;
}

// Makes sure the first count instances exist, counting up from the object's base id. Existing ones
// are left alone, so it can be called repeatedly; a count of 0 makes none.
HRESULT CoRegistry::_CreateProgramInstances(RegistryIdType object, int count) {
    Guard guard = Lock();
    const ProgramObjectInfo* info = FindProgramObject(object);
    RegNode* collection = m_pDataRoot ? ChildOf(m_pDataRoot.get(), object) : nullptr;
    // A count of 255 reaches offset 254 at most, which keeps clear of the 0xFF placeholder.
    if (!info || !collection || count > 255) return E_FAIL;
    for (int n = 0; n < count; ++n) {
        const RegistryIdType id = static_cast<RegistryIdType>(info->instanceBase + n);
        if (collection->FindChild(id)) continue;
        HRESULT hr = collection->CreateSpecificInstance(id, nullptr);
        if (FAILED(hr)) return hr;
        // Updated inside the loop so that the size also fits the instances made so far if a later
        // one fails.
        UpdateTableSize(collection);
    }
    return S_OK;
}

// Rewrites the code of instance 0x8400 from the category and the current table. It doesn't create
// the instance, which must exist already, and a later table change has no effect on the code until
// this runs again.
HRESULT CoRegistry::_EncodeAutoStartProgram() {
    Guard guard = Lock();
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_SysProgram, 0x8400, 0, 0, 0};
    RegNode* program = GetRegNode(at);
    CByteArray* code = BytesOf(ChildOf(program, RID_Code));
    CByteArray* cabinet = BytesOf(ChildOf(program, RID_cvxCabinet));
    if (!code || !cabinet) return E_FAIL;
    cabinet->clear();
    *code = ProgramBlob::AutoStartCode(m_nCategory, m_sysProgramTable);
    return S_OK;
}
