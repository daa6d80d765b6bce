// CoRegistry: the system programs. Encode writes every parameter object of
// the registry, as create datagrams, into the system program of its encode
// group, builds the auto-start program 0 and packs every program; Decode
// unpacks the programs and replays the system programs' datagrams into the
// registry (after an upload or when a binary project is read).
#include <algorithm>
#include <cstdlib>

#include "corelib/BlobStream.h"
#include "registry/CoRegistry.h"
#include "registry/EncodeCam.h"
#include "registry/ProgramBlob.h"
#include "registry/ProgramNodes.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

namespace {

constexpr unsigned kProgramKeptAlways = 10;  // its code is never rebuilt nor replayed
constexpr unsigned kCamGroup = 25;            // cam objects: each instance in a program of its own
constexpr unsigned kHardwareProgram = 21;     // carries the option-slot module types
constexpr unsigned kMaxProgramNumber = 254;
constexpr size_t kNamePrefix = 9;  // "AutoStart"
// The most code a system program takes: a packed program holds 65536 bytes,
// its terminator among them (system programs carry no cabinet).
constexpr size_t kSystemProgramRoom = 65536 - 2;
// Program numbers that an overflowing group never takes: the auto-start
// program, the kept program and the groups of fixed meaning.
constexpr unsigned short kFixedPrograms[] = {0, 10, 11, 12, 19, 21, 22, 24, 25};

}  // namespace

CByteArray* CoRegistry::_SysProgramCode(RegistryIdType instance) {
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_SysProgram, instance, RID_Code, 0, 0};
    return BytesOf(GetRegNode(at));
}

HRESULT CoRegistry::_StoreInterfaceRevision() {
    if (m_eInterfaceRev < 10) return S_OK;
    TqlVariant rev(static_cast<unsigned short>(m_eInterfaceRev));
    if (m_nCategory != 3 && m_nCategory != 4) {
        const bool userApp = m_nCategory == 2;
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_ProductRevInfo,
                                                       userApp ? RID_UserAppRegRev : RID_RegistryRevision, 0, 0, 0};
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       userApp ? "[CoRegistry::Encode] Set ProductRevInfo.UserAppRegRev(The user "
                                                 "application IRev) = %d"
                                               : "[CoRegistry::Encode] Set ProductRevInfo.RegistryRevision(The user "
                                                 "application IRev) = %d",
                                       static_cast<int>(m_eInterfaceRev));
        const HRESULT hr = SetAttribute(at, ATTR_cvxValue, rev);
        if (FAILED(hr)) return hr;
    }
    if (m_eInterfaceRev >= 17) {
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_SysProgram, RID_RegistryRevision, 0, 0, 0};
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::Encode]  Set SysProgram.RegistryRevision(The user application "
                                       "IRev) = %d",
                                       static_cast<int>(m_eInterfaceRev));
        const HRESULT hr = SetAttribute(at, ATTR_cvxValue, rev);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CoRegistry::Encode() {
    Guard guard = Lock();
    // The programs are the registry's own work, no change of the set-up:
    // they stamp no new sequence id, and a project the device already holds
    // is not marked as changed by them.
    SuspendPolling(1, "CoRegistry::Encode");
    struct Resume {
        CoRegistry& reg;
        const bool modified;
        ~Resume() {
            if (!modified) reg.ClearTargetModified();
            reg.SuspendPolling(0, "CoRegistry::Encode");
        }
    } resume{*this, IsTargetModified() != FALSE};
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::Encode] Encode into SysPrograms.");
    if (!m_pDataRoot) return E_FAIL;
    EncodeCam cam;
    _DeleteSystemPrograms();

    // Every system program but 10 starts empty.
    HRESULT hr = S_OK;
    for (size_t p = m_sysProgramTable.size(); p-- > 0;) {
        if (p == kProgramKeptAlways || !m_sysProgramTable[p]) continue;
        CByteArray* code = _SysProgramCode(m_sysProgramTable[p]);
        hr = code ? S_OK : E_FAIL;
        if (code) code->clear();
    }
    if (FAILED(hr)) return hr;
    hr = _StoreInterfaceRevision();
    if (FAILED(hr)) return hr;

    // The top-level objects, each into the program of its encode group.
    std::vector<std::pair<RegNode*, unsigned short>> objects;
    std::vector<unsigned short> taken(std::begin(kFixedPrograms), std::end(kFixedPrograms));
    for (const auto& c : m_pDataRoot->Children()) {
        auto* object = static_cast<RegNode*>(c.get());
        TqlVariant group;
        int64_t g = 0;
        if (!object->GetAttribute(ATTR_EncodeGroup, group) || !VariantToInt64(group, g)) continue;
        objects.emplace_back(object, static_cast<unsigned short>(g));
        taken.push_back(static_cast<unsigned short>(g));
    }
    // A group whose datagrams outgrow one program goes on in the next
    // program number that no group and no fixed program holds.
    unsigned short spill = 1;
    const auto nextFree = [&]() -> unsigned short {
        while (spill <= kMaxProgramNumber && std::find(taken.begin(), taken.end(), spill) != taken.end()) ++spill;
        if (spill > kMaxProgramNumber) return 0;
        taken.push_back(spill);
        return spill;
    };
    std::vector<std::pair<unsigned short, unsigned short>> continued;  // group -> program it goes on in
    const auto openProgram = [&](unsigned short number, CByteArray*& code) -> HRESULT {
        RegistryIdType instance = 0;
        const HRESULT made = GetEncodeProgramInstance(number, instance);
        if (FAILED(made)) return made;
        code = _SysProgramCode(instance);
        if (!code) return E_FAIL;
        if (IsTracing()) {
            m_traceLog.Separator();
            m_traceLog.Add("Encode Registry into SysProgram ");
            m_traceLog.Add(static_cast<uint16_t>(instance & 0xFF));
            m_traceLog.EndLine();
        }
        return S_OK;
    };
    for (const auto& entry : objects) {
        RegNode* object = entry.first;
        const unsigned short group = entry.second;
        if (std::find(m_sysProgramInstances.begin(), m_sysProgramInstances.end(), group) !=
            m_sysProgramInstances.end())
            continue;
        unsigned short number = group;
        for (const auto& [from, to] : continued)
            if (from == group) number = to;
        CByteArray* code = nullptr;
        hr = openProgram(number, code);
        if (FAILED(hr)) return hr;
        if (group == kCamGroup) {
            BlobStream stream(code);
            cam.EncodeTopLevel(object, stream);
            continue;
        }
        object->EncodeObjectDatagrams([&](const CByteArray& datagram) {
            if (FAILED(hr)) return;
            if (!code->empty() && code->size() + datagram.size() > kSystemProgramRoom) {
                number = nextFree();
                if (!number) {
                    tqlTraceDlg::PostMsg("[CoRegistry::Encode] Error: no program number left for group %d",
                                         static_cast<int>(group));
                    hr = E_FAIL;
                    return;
                }
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                               "[CoRegistry::Encode] FYI: group %d goes on in system program %d",
                                               static_cast<int>(group), static_cast<int>(number));
                continued.emplace_back(group, number);
                hr = openProgram(number, code);
                if (FAILED(hr)) return;
            }
            code->insert(code->end(), datagram.begin(), datagram.end());
        });
        if (FAILED(hr)) return hr;
    }

    // Each cam instance into a new program of its own.
    while (RegNode* instance = cam.PopNextInstance()) {
        RegistryIdType made = 0;
        const auto next = static_cast<unsigned short>(m_sysProgramTable.size());
        if (next > kMaxProgramNumber || FAILED(GetEncodeProgramInstance(next, made))) break;
        CByteArray* code = _SysProgramCode(made);
        if (!code) break;
        BlobStream stream(code);
        if (!instance->EncodeNode(stream, RID_Create)) break;
    }

    if (IsTracing()) {
        m_traceLog.Add("Encode Autostart Program 0");
        m_traceLog.EndLine();
        for (const ProgramBlob::Word& w : ProgramBlob::AutoStartWords(m_nCategory, m_sysProgramTable)) {
            m_traceLog.Add(w.label);
            m_traceLog.Tab(24);
            if (w.width == 4) m_traceLog.AddHex(static_cast<uint32_t>(w.value));
            else m_traceLog.AddHex(static_cast<uint16_t>(w.value));
            m_traceLog.EndLine();
        }
    }
    hr = _EncodeAutoStartProgram();
    if (FAILED(hr)) return hr;

    std::vector<RegistryIdType> packed = {RID_Program, RID_SysProgram};
    if (m_nCategory == 2) packed.push_back(RID_SpecialProgram);
    if (m_eInterfaceRev >= 32) {
        packed.push_back(RID_RealTimeProgram);
        packed.push_back(RID_CyclicProgram);
    }
    for (RegistryIdType object : packed) {
        hr = EncodePrograms(object);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CoRegistry::_ReadPrograms(TqlStream& stream) {
    while (stream.GetSize() > 0) {
        const HRESULT hr = _DecodeRegNode(stream);
        if (hr != S_OK) return hr;
    }
    return S_OK;
}

HRESULT CoRegistry::Decode() {
    Guard guard = Lock();
    if (!m_pDataRoot) return E_FAIL;
    // Every program object is unpacked; one whose programs do not unpack
    // fails the decode, since its programs would come back without their
    // cabinets. An object without programs has nothing to unpack.
    bool unpacked = true;
    std::vector<RegistryIdType> objects = {RID_SysProgram, static_cast<RegistryIdType>(RID_Program)};
    if (m_nCategory == 2) objects.push_back(RID_SpecialProgram);
    objects.push_back(RID_RealTimeProgram);
    objects.push_back(RID_CyclicProgram);
    for (RegistryIdType object : objects) {
        RegNode* collection = ChildOf(m_pDataRoot.get(), object);
        if (!collection || collection->Children().empty()) continue;
        if (FAILED(DecodePrograms(object))) unpacked = false;
    }

    RegNode* sys = ChildOf(m_pDataRoot.get(), RID_SysProgram);
    TqlVariant sizeValue;
    int64_t tableSize = 0;
    RegNode* sizeNode = ChildOf(sys, RID_TableSize);
    if (!sizeNode || !sizeNode->GetAttribute(ATTR_cvxValue, sizeValue) || !VariantToInt64(sizeValue, tableSize))
        return E_FAIL;
    m_sysProgramTable.assign(1, 0x8400);
    HRESULT hr = S_OK;
    for (int64_t a = 1; a < tableSize && a <= 0xFF && hr == S_OK; ++a) {
        const auto id = static_cast<RegistryIdType>(0x8400 + a);
        RegNode* instance = ChildOf(sys, id);
        if (!instance) continue;
        TqlVariant nameValue;
        RegNode* nameNode = ChildOf(instance, RID_Name);
        const std::string name = nameNode && nameNode->GetAttribute(ATTR_cvxValue, nameValue) ? nameValue.GetText() : "";
        if (IsTracing()) {
            m_traceLog.Add("\nDecode ");
            m_traceLog.Add(name);
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::Decode] start decoding %s", name.c_str());
        // The program number follows "AutoStart"; a name that names no
        // program 0 to 254 makes the whole upload suspect.
        const std::string digits = name.size() > kNamePrefix ? name.substr(kNamePrefix) : "";
        char* end = nullptr;
        const long p = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || end == digits.c_str() || p < 0 || p > static_cast<long>(kMaxProgramNumber)) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::Decode] FAILED decoding sysProgram: %s",
                                           name.c_str());
            hr = E_FAIL;
            break;
        }
        if (m_sysProgramTable.size() <= static_cast<size_t>(p)) m_sysProgramTable.resize(static_cast<size_t>(p) + 1, 0);
        m_sysProgramTable[static_cast<size_t>(p)] = id;
        if (p != static_cast<long>(kProgramKeptAlways)) {
            CByteArray* code = _SysProgramCode(id);
            // Replayed from a copy: the datagrams may touch this very program.
            CByteArray copy = code ? *code : CByteArray{};
            BlobStream stream(&copy);
            hr = code ? _ReadPrograms(stream) : E_FAIL;
            if (hr != S_OK) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::Decode] FAILED decoding sysProgram: %s",
                                               name.c_str());
                break;
            }
        }
        if (p == static_cast<long>(kHardwareProgram)) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY,
                                           "[CoRegistry::Decode] FYI decoding Xol4 Hardware, adding Slots to registry");
            if (RegNode* hardware = ChildOf(m_pDataRoot.get(), RID_Hardware)) {
                for (int slot = 1; slot <= 3; ++slot) {
                    TqlVariant type;
                    int64_t t = 0;
                    RegNode* node = ChildOf(hardware, static_cast<RegistryIdType>(RID_Slot1ModuleType + slot - 1));
                    if (node && node->GetAttribute(ATTR_cvxValue, type) && VariantToInt64(type, t))
                        SetXol4SlotType(slot, static_cast<int>(t));
                }
                for (int slot = 1; slot <= 3; ++slot) _SwapXol4SlotType(slot);
            }
        }
    }
    if (hr == S_OK && !unpacked) {
        tqlTraceDlg::PostMsg("[CoRegistry::Decode] Error: a program could not be unpacked");
        hr = E_FAIL;
    }
    return hr;
}
