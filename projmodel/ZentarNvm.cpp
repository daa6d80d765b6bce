/*
 * Carries the values a device keeps in its non-volatile memory across downloads and uploads, and
 * maintains the list of those parameters in the registry. TakeSnapshot reads the device's table
 * and values; ApplySnapshotToRegistry moves them into the project, or SendSnapshotToDrive writes
 * them back after a restart. PreDownload makes that choice and leaves m_bKeep for DeviceRestart,
 * so it has to run first. The parameter list is separate from the snapshot: edits to it go through
 * WriteMappingTable. An update asked for without a registry or while offline waits in
 * m_bRefreshPending.
 */
#include "projmodel/ZentarNvm.h"

#include "corelib/COleException.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/NvmDlg.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

// Named apart: the library's sources share unity batches.
namespace nvm_detail {

// The device-side copy of a value (the registry's korValue).
const OnlineValueStorageEnum kDeviceValue = static_cast<OnlineValueStorageEnum>(1);
const char* const kSection = "PreferencesCaldrOperation";

ZentarNvm::Address At(RegistryIdType item) { return {ZentarNvm::kObject, item, 0, 0, 0}; }

// The bytes of a byte-array value, borrowed or owned.
CByteArray BytesOf(const TqlVariant& v) {
    if (v.vt == VT_TQLBYTEARRAY) return v.pTqlBytes ? *v.pTqlBytes : CByteArray();
    if (v.vt == (VT_ARRAY | VT_UI1)) return v.parray;
    return {};
}

// Reads a byte-array attribute; false when it cannot be read.
bool ReadBytes(IRegistry* registry, const ZentarNvm::Address& address, AttributeIdEnum attribute, CByteArray& out) {
    TqlVariant v;
    if (FAILED(registry->GetAttribute(address.data(), attribute, v))) return false;
    out = BytesOf(v);
    return true;
}

// Replaces a byte-array attribute: in place when the registry lends its
// array, else through SetAttribute.
bool WriteBytes(IRegistry* registry, const ZentarNvm::Address& address, AttributeIdEnum attribute,
                const CByteArray& bytes) {
    TqlVariant v;
    if (SUCCEEDED(registry->GetAttribute(address.data(), attribute, v)) && v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) {
        *v.pTqlBytes = bytes;
        return true;
    }
    TqlVariant value;
    value = bytes;
    // The call wants a writable address, so it gets a copy and the caller's constant one stays
    // untouched.
    ZentarNvm::Address a = address;
    return SUCCEEDED(registry->SetAttribute(a.data(), attribute, value));
}

bool SetValue(IRegistry* registry, const ZentarNvm::Address& address, TqlVariant value) {
    ZentarNvm::Address a = address;
    return SUCCEEDED(registry->SetAttribute(a.data(), ATTR_cvxValue, value));
}

// The ok flag tells an address the registry cannot name from one whose name is empty.
std::string UserAddress(IRegistry* registry, const ZentarNvm::Address& address, bool& ok) {
    TqlVariant v;
    ok = SUCCEEDED(registry->GetAttribute(address.data(), ATTR_cvxUserAddr, v));
    return ok ? v.GetText() : std::string();
}


// Seconds cut to their low 32 bits; the count wraps in 2106.
uint32_t Now() { return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu); }

// Registry polling suspended for the life of the guard, also when a device
// access throws.
class PollingSuspended {
public:
    PollingSuspended(IRegistry* registry, const char* caller) : m_registry(registry), m_caller(caller) {
        if (m_registry) m_registry->SuspendPolling(1, m_caller);
    }
    ~PollingSuspended() {
        if (m_registry) m_registry->SuspendPolling(0, m_caller);
    }
    // A copy would resume polling a second time when it is destroyed.
    PollingSuspended(const PollingSuspended&) = delete;
    PollingSuspended& operator=(const PollingSuspended&) = delete;

private:
    IRegistry* m_registry;
    // Kept as a pointer: the text must outlive the guard, as a string literal does.
    const char* m_caller;
};

// The registry's variables interface, released when the holder goes.
class Variables {
public:
    explicit Variables(IRegistry* registry) {
        // After a failed call the pointer is set to null, so the destructor has nothing to release
        // and the bool test answers false.
        if (registry && FAILED(registry->GetZentarVariables(&m_vars))) m_vars = nullptr;
    }
    ~Variables() {
        if (m_vars) m_vars->Release();
    }
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;
    // Does not check the pointer; test the holder with its bool operator first.
    IKor3Variables* operator->() const { return m_vars; }
    explicit operator bool() const { return m_vars != nullptr; }

private:
    IKor3Variables* m_vars = nullptr;
};

}  // namespace nvm_detail



// An empty asker is replaced by the modal dialog, so m_Asker can be called once construction is
// done. Passing another one lets PreDownload run without opening that window.
ZentarNvm::ZentarNvm(ChoiceAsker asker) : m_Asker(std::move(asker)) {
    if (!m_Asker)
        m_Asker = [](IRegistry* registry) {
            NvmDlg dlg(nullptr);
            dlg.SetIRegistry(registry);
            dlg.DoModal();
            return dlg.GetChoice();
        };
}

// Defined here, where StatusWnd is a complete type, as deleting the owned progress window
// requires.
ZentarNvm::~ZentarNvm() = default;

// ---- progress window ----

void ZentarNvm::OpenProgress(const std::string& message, int range) {
    // Nested phases share one window. TakeSnapshot opens it (1 user), validation opens and closes
    // it (2, 1), the upload of values does the same (2, 1), and the last close brings the count to
    // 0 and destroys it. An inner open restarts the message and range, and each open needs its own
    // close on every way out.
    if (!m_pProgress) m_pProgress = std::make_unique<StatusWnd>(message, nullptr, range);
    ++m_nProgressUsers;
    m_pProgress->SetMessage(message);
    m_pProgress->m_nRange = range;
    m_pProgress->m_nPos = 0;
    m_pProgress->EnableBar(range);
    m_pProgress->UpdateInfo(0);
}

void ZentarNvm::StepProgress() {
    if (m_pProgress) m_pProgress->UpdateInfo(1);
}

void ZentarNvm::CloseProgress() {
    // A surplus close stops at 0 instead of driving the count negative, which would keep a later
    // window from closing at the right time.
    if (m_nProgressUsers > 0) --m_nProgressUsers;
    if (m_nProgressUsers == 0 && m_pProgress) {
        m_pProgress->DestroyWindow();
        m_pProgress.reset();
    }
}

// ---- helpers ----

unsigned ZentarNvm::Depth() const {
    // The number of ids the registry uses per address, cut to the five an Address holds. A result
    // of 0 means there is no registry or its depth cannot be read.
    unsigned depth = 0;
    if (!m_pRegistry || FAILED(m_pRegistry->GetRegistryDepth(depth))) return 0;
    return std::min<unsigned>(depth, 5);
}

unsigned ZentarNvm::TableLimit() const {
    // The description's maximum of the table size item; 32000 is what the
    // description data give where the attribute cannot be read.
    TqlVariant v;
    int64_t max = 0;
    const Address size = nvm_detail::At(kTableSize);
    // A maximum of 500 gives 500 and one of 50000 gives 32000; 0, a negative or an unreadable
    // maximum also gives 32000.
    if (m_pRegistry && SUCCEEDED(m_pRegistry->GetAttribute(size.data(), ATTR_Max, v)) && VariantToInt64(v, max) && max > 0)
        return static_cast<unsigned>(std::min<int64_t>(max, 32000));
    return 32000;
}

// Traces the problem and throws, so it does not return. A caller that has the progress window open
// must close it first, because the exception does not lower the user count. The separator affects
// the trace line only.
void ZentarNvm::Throw(const char* source, const std::string& problem, const char* separator, const char* solution) {
    tqlTraceDlg::PostMsg("%s%s%s", source, separator, problem.c_str());
    throw CDisconnectException3(problem, source, solution);
}

bool ZentarNvm::IsKnown(const Address& address) const {
    TqlVariant v;
    return m_pRegistry && SUCCEEDED(m_pRegistry->GetAttribute(address.data(), ATTR_cvxValue, v));
}

// ---- state ----

void ZentarNvm::SetRegistryPointer(IRegistry* registry) {
    m_pRegistry = registry;
    // Catches up on an update that was asked for before there was a registry. It accesses the
    // device, so setting the pointer can throw CDisconnectException3.
    if (m_bRefreshPending && m_pRegistry && m_bOnline) UpdateFromNvm();
}

// Returns the result of the pending update when one runs, otherwise the new status. With
// runPending false the request stays pending for a later call.
int ZentarNvm::SetOnlineStatus(int online, bool runPending) {
    m_bOnline = online;
    if (runPending && m_bRefreshPending && m_pRegistry && m_bOnline) return UpdateFromNvm();
    return m_bOnline;
}

int ZentarNvm::UpdateFromNvm() {
    if (!m_bOnline || !m_pRegistry) {
        // Nothing can be read yet, so the request is remembered; SetRegistryPointer or
        // SetOnlineStatus runs it once both conditions hold.
        m_bRefreshPending = 1;
        return 0;
    }
    // Cleared before the device is read, so an update that fails or throws is not started again by
    // the next status change.
    m_bRefreshPending = 0;
    const int taken = TakeSnapshot();
    return taken ? ApplySnapshotToRegistry() : taken;
}

int ZentarNvm::PreDownload() {
    // 0 (also when there is no entry) leaves the device values alone, 1 copies them into the
    // project, 2 keeps them for writing back after the restart, and another number asks.
    const UINT option = GetPrivateProfileInt(nvm_detail::kSection, "DownloadOptions", 0, GetINIFileName().c_str());
    // Cleared before the choice, so a snapshot kept for an earlier download is not sent after this
    // one.
    m_bKeep = 0;
    switch (option) {
    case 0: return 1;
    case 1: return UpdateFromNvm();
    case 2: {
        const int taken = TakeSnapshot();
        // Set only after a snapshot was taken. A device without a table also counts as taken, with
        // an empty snapshot, which SendSnapshotToDrive then turns down.
        m_bKeep = taken ? 1 : 0;
        return taken;
    }
    default: break;
    }
    // Only an explicit choice changes anything: a dismissed question
    // (Cancel, Escape, the close box) leaves the device alone.
    const int choice = m_Asker ? m_Asker(m_pRegistry) : kChoiceNone;
    if (choice == kChoiceCopyIntoProject) {
        // The guard lives until the result of the return statement is computed, so the whole
        // update runs with polling suspended.
        nvm_detail::PollingSuspended suspended(m_pRegistry, "ZentarNvm::PreDownload");
        return UpdateFromNvm();
    }
    if (choice == kChoiceKeepDeviceValues) {
        nvm_detail::PollingSuspended suspended(m_pRegistry, "ZentarNvm::PreDownload");
        const int taken = TakeSnapshot();
        m_bKeep = taken ? 1 : 0;
        return taken;
    }
    return 1;
}

int ZentarNvm::PostUpload() {
    // 0 updates without asking and 1 skips the update; another number, including the default 2,
    // asks the user.
    const UINT option = GetPrivateProfileInt(nvm_detail::kSection, "UploadNVMOptions", 2, GetINIFileName().c_str());
    bool update = option == 0;
    if (option != 0 && option != 1)
        update = plat::MessageBox("Do you want to upload the NVM values?", "Upload NVM",
                                  MB_YESNO | MB_ICONQUESTION) == IDYES;
    m_bKeep = 0;
    if (!update) return 1;
    if (!m_pRegistry) {
        // The upload still counts as done; the update is left for SetRegistryPointer to run once a
        // registry is there and the device is online.
        m_bRefreshPending = 1;
        return 1;
    }
    try {
        UpdateFromNvm();
    } catch (const CDisconnectException3& e) {
        // The project the upload read stays: only the values of the
        // non-volatile memory are missing, and the box says so. A line
        // that was lost meanwhile is the caller's to handle.
        if (m_pRegistry->IsOnline() != S_OK) throw;
        plat::MessageBox("The project was uploaded, but its NVM values were not: " + e.m_strProblem +
                             ".\n\nThe project holds the values of the upload.",
                         "Upload NVM", MB_OK | MB_ICONWARNING);
    }
    return 1;
}

// Writes the kept snapshot back once per download. A device that refuses a value ends in the
// exception of SendSnapshotToDrive, not in a return of 0.
int ZentarNvm::DeviceRestart() {
    // The flag goes first: a write that fails is not retried at the next restart.
    const int keep = m_bKeep;
    m_bKeep = 0;
    if (keep == 1) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[ZentarNvm::DeviceRestart] KEEP selected, download snapshot to the Drive");
        SendSnapshotToDrive();
    }
    return 1;
}

// ---- snapshot ----

void ZentarNvm::GetOrCreateMappingTable() {
    const Address table = nvm_detail::At(kMappingTable);
    TqlVariant v;
    if (SUCCEEDED(m_pRegistry->GetAttribute(table.data(), ATTR_korValue, v))) return;
    // The device copy may not exist yet. An empty array is stored then, so that TakeSnapshot has
    // something to read and resize.
    if (!nvm_detail::WriteBytes(m_pRegistry, table, ATTR_korValue, CByteArray()))
        Throw("[ZentarNvm::TakeSnapshot]", "Failed to get or create SerialEE.MappingTable from registry", " Error: ",
              "Contact your vendor");
}

// Works in stages: read the table size, read the table, decode it into addresses, then read the
// value behind each address. Answers 0 without a registry or while offline and 1 when done, and
// throws when the device or registry fails in between.
int ZentarNvm::TakeSnapshot() {
    static const char* const kSource = "[ZentarNvm::TakeSnapshot]";
    if (!m_pRegistry || !m_bOnline) return 0;
    m_MappingBuffer.clear();
    const Address sizeItem = nvm_detail::At(kTableSize);
    if (!IsKnown(sizeItem)) {
        // A device kind without the table keeps no values of its own to take.
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[ZentarNvm::TakeSnapshot] The device keeps no NVM table: nothing to take");
        // An older snapshot must go, or its values could later be applied or sent as if they came
        // from this device.
        m_Snapshot.clear();
        m_nDeviceTableSize = 0;
        return 1;
    }
    TqlVariant sizeValue;
    int64_t reported = -1;
    if (FAILED(m_pRegistry->ReadDirect(sizeItem.data(), sizeValue, nvm_detail::kDeviceValue, 0)) ||
        !VariantToInt64(sizeValue, reported))
        Throw(kSource, "Failed to read SerialEE.TableSize from Drive", " Error: ");
    // The size is the device's word: one beyond what the item can hold is a
    // bad reading, not a table to allocate.
    if (reported < 0 || reported > static_cast<int64_t>(TableLimit()))
        Throw(kSource, "Failed to read SerialEE.TableSize from Drive", " Error: ");
    const unsigned n = static_cast<unsigned>(reported);
    m_nDeviceTableSize = static_cast<int>(n);
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[ZentarNvm::TakeSnapshot] Start NVM Snapshot, Qty of Drive NVM parameters: %d",
                                   static_cast<int>(n));
    GetOrCreateMappingTable();

    OpenProgress("Taking snapshot", static_cast<int>(n));
    const unsigned d = Depth();
    // Two bytes per id and d ids per entry: 10 parameters at depth 4 take 80 bytes. The zero fill
    // stands in for whatever a short reply does not deliver.
    m_MappingBuffer.assign(static_cast<size_t>(n) * d * 2, 0);
    const Address table = nvm_detail::At(kMappingTable);
    CByteArray deviceCopy;
    if (!nvm_detail::ReadBytes(m_pRegistry, table, ATTR_korValue, deviceCopy)) {
        CloseProgress();
        Throw(kSource, "Failed to access ATTR_korValue SerialEE.MappingTable in the registry", " Error: ");
    }
    // The registry reads as many bytes as its copy holds.
    deviceCopy.resize(m_MappingBuffer.size());
    nvm_detail::WriteBytes(m_pRegistry, table, ATTR_korValue, deviceCopy);
    // An empty table has no bytes to fetch. The steps below then run on an empty snapshot, which
    // RefreshSnapshotData accepts with 1.
    if (n != 0) {
        TqlVariant read;
        if (FAILED(m_pRegistry->ReadDirect(table.data(), read, nvm_detail::kDeviceValue, 0))) {
            CloseProgress();
            Throw(kSource, "Failed to read SerialEE.MappingTable from the Drive", " Error: ");
        }
        const CByteArray bytes = nvm_detail::BytesOf(read);
        // Copies no more than both sides hold: a longer reply is cut, and after a shorter one the
        // rest of the buffer stays zero.
        std::copy_n(bytes.begin(), std::min(bytes.size(), m_MappingBuffer.size()), m_MappingBuffer.begin());
    }

    m_Snapshot.assign(n, tagSnapshot{});
    nvm_detail::Variables vars(m_pRegistry);
    // Declared outside both loops, so decoding runs on through the buffer from one entry to the
    // next instead of starting over.
    int position = 0;
    for (tagSnapshot& entry : m_Snapshot) {
        StepProgress();
        for (unsigned i = 0; i < d; ++i) {
            short id = 0;
            if (vars) vars->DecodeShort(m_MappingBuffer, position, id);
            // An id with its top bit set, such as 0x8001, arrives as a negative short; the cast
            // keeps its sign from spreading into the address.
            entry.address[i] = static_cast<unsigned short>(id);
        }
    }
    int refreshed = 0;
    try {
        refreshed = RefreshSnapshotData();
    } catch (...) {
        // This gives back the use of the window opened in this method; RefreshSnapshotData closes
        // its own before it throws.
        CloseProgress();
        throw;
    }
    CloseProgress();
    if (!refreshed) Throw(kSource, "Failed to read All the NVM data from the Drive", " Error: ");
    return 1;
}

// Reads the values again for the addresses already in the snapshot, so it needs a TakeSnapshot to
// have filled them in. An empty snapshot answers 1, since having nothing to read is no failure.
int ZentarNvm::RefreshSnapshotData() {
    static const char* const kSource = "[ZentarNvm::RefreshSnapshotData]";
    if (!m_pRegistry) {
        tqlTraceDlg::PostMsg("[ZentarNvm::RefreshSnapshotData] Error: Pointer to registry not defined");
        return 0;
    }
    if (!m_bOnline) {
        tqlTraceDlg::PostMsg("[ZentarNvm::RefreshSnapshotData] Error: Not Online");
        return 0;
    }
    if (m_Snapshot.empty()) {
        tqlTraceDlg::PostMsgWithFilter(
            TRACE_MODBUS, "[ZentarNvm::RefreshSnapshotData] No NVM data defined for Snapshot, NVM snapshot not applicable");
        return 1;
    }
    // Drops the entries this registry does not know. Left in, the first of them would fail the
    // name lookup below and abort the whole upload.
    if (!ValidateSnapshotAddresses()) return 0;
    OpenProgress("Uploading NVM values", static_cast<int>(m_Snapshot.size()));
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                   "[ZentarNvm::RefreshSnapshotData] Start Uploading NVM values, Qty of Drive NVM parameters: %d",
                                   static_cast<int>(m_Snapshot.size()));
    for (tagSnapshot& entry : m_Snapshot) {
        bool ok = false;
        const std::string name = nvm_detail::UserAddress(m_pRegistry, entry.address, ok);
        if (!ok) {
            tqlTraceDlg::PostMsg("[ZentarNvm::RefreshSnapshotData] Error: Invalid address, abort snapshot.");
            CloseProgress();
            return 0;
        }
        // The value goes into the snapshot entry; ApplySnapshotToRegistry is the step that later
        // writes it as the project's value.
        if (FAILED(m_pRegistry->ReadDirect(entry.address.data(), entry.value, nvm_detail::kDeviceValue, 0))) {
            CloseProgress();
            Throw(kSource, "Failed to read NVM variable: " + name + " from the Drive", " Error:");
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarNvm::TakeSnapshot] - NVM Data read, Variable: %s = %s ",
                                       name.c_str(), entry.value.GetText().c_str());
        StepProgress();
    }
    CloseProgress();
    return 1;
}

int ZentarNvm::ValidateSnapshotAddresses() {
    // An empty snapshot answers 0 here, so the callers deal with that case before they call and
    // can take 0 as a failure.
    if (!m_pRegistry || m_Snapshot.empty()) return 0;
    OpenProgress("Validating NVM Parameters", static_cast<int>(m_Snapshot.size()));
    // Kept entries move up in one pass: a table of thousands of unknown
    // entries costs no more than one of known ones.
    size_t kept = 0;
    for (size_t i = 0; i < m_Snapshot.size(); ++i) {
        TqlVariant type;
        if (FAILED(m_pRegistry->GetAttribute(m_Snapshot[i].address.data(), ATTR_AtomicDataType, type))) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[ZentarNvm::ValidateSnapshotAddresses] FYI: Variable not found in "
                                                         "registry, it is removed from the NVM parameters");
            continue;
        }
        // With four entries of which the second is unknown, the third moves to slot 1 and the
        // fourth to slot 2, and the resize leaves three. The test avoids moving an entry onto
        // itself.
        if (kept != i) m_Snapshot[kept] = std::move(m_Snapshot[i]);
        ++kept;
        StepProgress();
    }
    m_Snapshot.resize(kept);
    if (m_pProgress) {
        // Dropped entries made no step, so the range shrinks to the number kept and the bar ends
        // full.
        m_pProgress->m_nRange = static_cast<int>(kept);
        m_pProgress->m_nPos = static_cast<int>(kept);
        m_pProgress->UpdateInfo(0);
    }
    CloseProgress();
    return 1;
}

int ZentarNvm::ApplySnapshotToRegistry() {
    if (!m_pRegistry) return 0;
    if (m_Snapshot.empty()) {
        tqlTraceDlg::PostMsgWithFilter(
            TRACE_MODBUS, "[ZentarNvm::ApplySnapshotToRegistry] No NVM Snapshot data defined, Transfer is not applicable");
        return 1;
    }
    if (!ValidateSnapshotAddresses()) return 0;
    OpenProgress("Applying NVM values to the configuration", static_cast<int>(m_Snapshot.size()));
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                   "[ZentarNvm::ApplySnapshotToRegistry] Start NVM Snapshot transfer to registry, Qty of "
                                   "Drive NVM parameters: %d",
                                   static_cast<int>(m_Snapshot.size()));
    for (tagSnapshot& entry : m_Snapshot) {
        // Writes ATTR_cvxValue, the project's side, while the snapshot was read from the device's
        // side.
        nvm_detail::SetValue(m_pRegistry, entry.address, entry.value);
        StepProgress();
    }
    CloseProgress();
    // A waiting update has been satisfied by this, so the next registry or status change does not
    // repeat it.
    m_bRefreshPending = 0;
    return 1;
}

int ZentarNvm::SendSnapshotToDrive() {
    static const char* const kSource = "[ZentarNvm::SendSnapshotToDrive]";
    // The emptiness test comes before the validation, which changes the snapshot by dropping
    // unknown entries.
    if (!m_pRegistry || !m_bOnline || m_Snapshot.empty() || !ValidateSnapshotAddresses()) return 0;
    OpenProgress("Applying saved NVM values to the drive", static_cast<int>(m_Snapshot.size()));
    for (tagSnapshot& entry : m_Snapshot) {
        bool ok = false;
        const std::string name = nvm_detail::UserAddress(m_pRegistry, entry.address, ok);
        if (!ok) {
            tqlTraceDlg::PostMsg("[ZentarNvm::SendSnapshotToDrive] Error: Invalid address, abort.");
            CloseProgress();
            return 0;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarNvm::SendSnapshotToDrive] - Write NVM Data, Variable: %s = %s ",
                                       name.c_str(), entry.value.GetText().c_str());
        // The configuration keeps its own value: the write goes to the
        // device only.
        TqlVariant own;
        // Remembers the project's value so that it can be put back after a good write as well as a
        // failed one; where it could not be read, there is nothing to restore. With 10 in the
        // project and 25 in the snapshot, 25 is written to the device and the project is set back
        // to 10.
        const bool hadOwn = SUCCEEDED(m_pRegistry->GetAttribute(entry.address.data(), ATTR_cvxValue, own));
        // The write works on a copy, so the snapshot entry keeps its value.
        TqlVariant value = entry.value;
        if (FAILED(m_pRegistry->WriteDirect(entry.address.data(), value, 1))) {
            if (hadOwn) nvm_detail::SetValue(m_pRegistry, entry.address, own);
            CloseProgress();
            Throw(kSource, "Failed to write NVM variable: " + name + " to the Drive", " Error:");
        }
        if (hadOwn) nvm_detail::SetValue(m_pRegistry, entry.address, own);
        StepProgress();
    }
    CloseProgress();
    return 1;
}

// ---- the parameter list and the mapping table ----

void ZentarNvm::LoadFromRegistry(int&, std::string&, int) {
    // AddParameter writes the table after each entry. Without this flag the half-built list would
    // replace the stored table and renew its time stamp during the load.
    m_bSuppressTableWrite = 1;
    m_Parameters.clear();
    CByteArray table;
    nvm_detail::Variables vars(m_pRegistry);
    if (m_pRegistry && nvm_detail::ReadBytes(m_pRegistry, nvm_detail::At(kMappingTable), ATTR_cvxValue, table) && vars) {
        Address address{};
        size_t ids = 0;
        bool inside = false;
        // Reads words with the high byte first. An entry starts at a word from 0x5000 to 0x5FFF
        // and ends at the first zero word; words outside an entry are skipped. For 50 01 20 03 00
        // 00 00 00 the address is 0x5001, 0x2003: the first zero word closes it and the second is
        // padding.
        for (size_t i = 0; i + 1 < table.size(); i += 2) {
            const RegistryIdType word = static_cast<RegistryIdType>(table[i] << 8 | table[i + 1]);
            if (!inside) {
                if ((word & 0xF000) != 0x5000) continue;
                address = {word, 0, 0, 0, 0};
                ids = 1;
                inside = true;
            } else if (word == 0) {
                int handle = 0;
                // Only an address that resolves to a nonzero variable handle enters the list, and
                // AddParameter drops a repeated one.
                if (SUCCEEDED(vars->GetVarHandle(address.data(), handle)) && handle) AddParameter(address.data());
                // Four ids are stored at most, which leaves the fifth at 0.
                inside = false;
            } else if (ids < address.size() - 1) {
                address[ids++] = word;
            } else {
                inside = false;  // longer than any address: not an entry
            }
        }
        TqlVariant stamp;
        const Address stampItem = nvm_detail::At(kTimeStamp);
        int64_t seconds = -1;
        // Only a stamp that was really read as 0 becomes 1; the start value -1 keeps an unreadable
        // one from matching.
        if (SUCCEEDED(m_pRegistry->GetAttribute(stampItem.data(), ATTR_cvxValue, stamp)) &&
            VariantToInt64(stamp, seconds) && seconds == 0)
            nvm_detail::SetValue(m_pRegistry, stampItem, TqlVariant(1));
    }
    m_bSuppressTableWrite = 0;
    // The flag must be down again by now or this would return at once. It stores the list if
    // entries were dropped above, and stamp 0 leaves the time stamp alone.
    WriteMappingTable(0);
}

void ZentarNvm::SendToRegistry(int&, std::string&, int) {
    if (m_pRegistry) WriteMappingTable(1);
}

int ZentarNvm::NotifyNewRegistry() {
    if (!m_pRegistry) return 0;
    WriteMappingTable(1);
    return 1;
}

// Compares the stored table with the list and rewrites it only on a difference, so an unchanged
// list leaves the table, its size and its time stamp as they are. Does nothing while a load is
// running, without the variables interface, at a depth below 3, or when the stored table cannot be
// read.
void ZentarNvm::WriteMappingTable(int stamp) {
    if (!m_pRegistry || m_bSuppressTableWrite) return;
    nvm_detail::Variables vars(m_pRegistry);
    const unsigned d = Depth();
    if (!vars || d < 3) return;
    CByteArray table;
    if (!nvm_detail::ReadBytes(m_pRegistry, nvm_detail::At(kMappingTable), ATTR_cvxValue, table)) return;

    // Three parameters at depth 4 need 24 bytes. Comparing the sizes first also keeps the byte
    // indexes below inside the table.
    bool same = table.size() == m_Parameters.size() * d * 2;
    for (size_t e = 0; same && e < m_Parameters.size(); ++e) {
        const Address& a = m_Parameters[e].address;
        // A parameter the registry no longer knows forces a rewrite, which leaves it out of the
        // table although it stays in the list.
        if (!IsKnown(a)) same = false;
        for (unsigned i = 0; same && i < d; ++i) {
            // At depth 4, id 1 of entry 2 starts at byte (2 * 4 + 1) * 2 = 18.
            const size_t at = (e * d + i) * 2;
            const RegistryIdType word = static_cast<RegistryIdType>(table[at] << 8 | table[at + 1]);
            same = word == (a[i] & 0xFFFF);
        }
    }
    if (same) return;

    CByteArray out;
    int written = 0;
    for (const tagNvm& entry : m_Parameters) {
        if (!IsKnown(entry.address)) continue;
        for (unsigned i = 0; i < d; ++i) vars->CodeShort(static_cast<int>(entry.address[i] & 0xFFFF), out);
        ++written;
    }
    nvm_detail::WriteBytes(m_pRegistry, nvm_detail::At(kMappingTable), ATTR_cvxValue, out);
    // Stores the number of entries written, not the length of the list, so the size agrees with
    // the table when unknown parameters were left out.
    nvm_detail::SetValue(m_pRegistry, nvm_detail::At(kTableSize), TqlVariant(written));
    if (stamp == 1) nvm_detail::SetValue(m_pRegistry, nvm_detail::At(kTimeStamp), TqlVariant(static_cast<unsigned int>(nvm_detail::Now())));
}

// Returns the index, or 0xFFFF for an unknown or null address. Two addresses match when they agree
// up to and including their first zero id, so the caller's array may be shorter than five ids if
// it ends in a zero.
int ZentarNvm::FindParameter(const RegistryIdType* address) const {
    if (!address) return 0xFFFF;
    for (size_t e = 0; e < m_Parameters.size(); ++e) {
        const Address& a = m_Parameters[e].address;
        bool match = true;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != address[i]) {
                match = false;
                break;
            }
            if (a[i] == 0) break;
        }
        if (match) return static_cast<int>(e);
    }
    return 0xFFFF;
}

int ZentarNvm::AddParameter(const RegistryIdType* address) {
    if (!address || FindParameter(address) != 0xFFFF) return 0;
    tagNvm entry;
    // Stops at the first zero id, so a short address is not read past its end.
    for (size_t i = 0; i < entry.address.size() && address[i]; ++i) entry.address[i] = address[i];
    m_Parameters.push_back(entry);
    WriteMappingTable(1);
    return 1;
}

int ZentarNvm::RemoveParameter(const RegistryIdType* address) {
    const int index = FindParameter(address);
    if (index == 0xFFFF) return 0;
    // Later parameters move down by one, so nodes made by CreateParameterNodes before this carry
    // outdated indexes and must be built again.
    m_Parameters.erase(m_Parameters.begin() + index);
    WriteMappingTable(1);
    return 1;
}

int ZentarNvm::RemoveAllParameters() {
    m_Parameters.clear();
    WriteMappingTable(1);
    return 1;
}

int ZentarNvm::RemoveParameterOfNode(TqlNode<>* node) {
    if (!node || node->GetSize() == 0) throw CInvalidArgException();
    // Attribute 1 of column 0 is the list index that CreateParameterNodes stored there.
    const DWORD index = node->GetAt(0).GetAttribute(1);
    if (index >= m_Parameters.size()) throw CInvalidArgException();
    // Copied out of the list, because RemoveParameter erases the very element it came from.
    const Address address = m_Parameters[index].address;
    return RemoveParameter(address.data());
}

// Appends one node per parameter to the chain at head; with a null head the first node becomes the
// head. The nodes are allocated here and handed to the caller through that chain.
int ZentarNvm::CreateParameterNodes(TqlNode<>*& head) {
    for (size_t e = 0; e < m_Parameters.size(); ++e) {
        bool ok = false;
        // An address without a readable name still gets a node, with an empty text, so nodes and
        // list entries stay one to one.
        const std::string text = m_pRegistry ? nvm_detail::UserAddress(m_pRegistry, m_Parameters[e].address, ok) : std::string();
        auto* node = new TqlNode<>();
        TqlRes<std::string> column(text);
        column.SetAttribute(1, static_cast<DWORD>(e));
        node->Add(column);
        if (!head) head = node;
        else head->FindTail()->InsertAfter(node);
    }
    return 1;
}
