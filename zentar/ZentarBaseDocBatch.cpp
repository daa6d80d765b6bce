// ZentarBaseDoc: the batch-test commands that the runner calls on the active
// document (the parameter lines, registry rebuild, download, connection
// check, variable read, start of a test run) and the fault check that a run
// repeats.
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "registry/GuardedValues.h"
#include "trace/GuardedParameters.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/BatchTestAddress.h"
#include "zentar/BatchTestLog.h"
#include "zentar/BatchTestRun.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <strings.h>

namespace {

// Turns text commands into registry writes, device actions and log entries. A name or selection is
// first resolved to a zero-terminated registry address, and that address is then read or written.
// The drive command passes through a chain of helpers that ends in one write, while the device
// commands open a log, act, and look at the connection before asking for faults. CheckFaults keeps
// the last fault text in the document, so repeated calls do not log the same fault again. A test
// run lives in its own object, which the document owns and replaces only when the previous run has
// ended.
constexpr RegistryIdType RID_cvxUnitsObject = 0x5100;
constexpr unsigned short kDriveTypeItem = 0x20F0;
// The drive-type item sits under one of these two objects: the motor axis for registry categories
// 1 and 2, the setup object for categories 3 to 5.
constexpr RegistryIdType kMotorAxis = 0x5006, kSetup = 0x50A9;

// A variables proxy handed back whatever way the caller leaves.
struct VariablesProxy {
    // Owned by this struct once GetZentarVariables has filled it. Do not copy a proxy: both copies
    // would call Release on the same pointer.
    IKor3Variables* p = nullptr;
    ~VariablesProxy() {
        if (p) p->Release();
    }
};

bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Strips blanks and tabs at both ends and nothing else, so a carriage return stays in the text.
// For two blanks, "ab" and one blank, first is 2 and the last kept index is 3, which gives a
// length of 2. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Download tests for the same three type numbers inline, so a type added here has to be added
// there too.
bool IsXol4Type(int type) { return type == 7 || type == 21 || type == 22; }

// The registry id of a selection list of the units object; 0 when this
// registry has no list of that name.
RegistryIdType ListId(CoRegistry& reg, const char* name) {
    // The dotted path resolves to the units object followed by the list, which is why the list's
    // id is the second element of the address.
    const std::string dotted = std::string("cvxUnits.") + name;
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    return BatchDescAddress(reg, dotted.c_str(), address) ? address[1] : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameter lines

void ZentarBaseDoc::LoadArrayBatchTestSets(CStringArray& lines) {
    // Lines take effect in order and nothing is rolled back: when the third line fails, the first
    // two stay applied.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return;  // a line without a command ends the list
        // The colon stays part of the keyword, so the comparisons below include it. "Timeout:
        // 5000" splits into "Timeout:" and " 5000"; further colons in the line belong to the
        // value.
        const std::string keyword = Trimmed(line.substr(0, colon + 1));
        const std::string value = line.substr(colon + 1);
        BOOL ok = TRUE;
        if (IEquals(keyword, "Set:")) {
            std::string errors;
            // The value is handed over untrimmed, together with the zero-based index of its line.
            if (!m_pRegistry || m_pRegistry->SetVariable(static_cast<int>(i), value, errors) != S_OK) {
                tqlTraceDlg::PostMsg("[ZentarBaseDoc::LoadArrayBatchTestSets]%s", errors.c_str());
                ok = FALSE;
            } else {
                // The value of a guarded parameter never reaches the trace.
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Batch Test] Executed=> %s",
                                               GuardedParameters::ShownAssignment(value).c_str());
            }
        } else if (IEquals(keyword, "Drive:")) {
            ok = _SetBatchTestDrive(Trimmed(value));
        } else if (IEquals(keyword, "Motor:")) {
            ok = _SetBatchTestMotor(Trimmed(value));
        } else if (IEquals(keyword, "Timeout:")) {
            char* end = nullptr;
            const std::string digits = Trimmed(value);
            const long ms = std::strtol(digits.c_str(), &end, 10);
            // The whole text has to be a positive number that fits an int. "5000" passes, while
            // "5000 ms" stops at the blank and is refused, as are "0" and an empty value. A
            // refused value leaves the earlier timeout in place.
            ok = !digits.empty() && end && *end == '\0' && ms > 0 && ms <= 0x7FFFFFFF;
            if (ok) m_batchTestTimeout = static_cast<int>(ms);
            else tqlTraceDlg::PostMsg("[Batch Test] Timeout: not a number of milliseconds: %s", digits.c_str());
        } else {
            tqlTraceDlg::PostMsg("[Batch Test] unknown command %s", keyword.c_str());
            ok = FALSE;
        }
        if (!ok) {
            // What could not be set is said in the log too; the later lines
            // would run against a configuration that is not the one asked for.
            BatchTestLog log;
            if (log.Open())
                log.Traced(" - ERROR- " + GuardedParameters::ShownAssignment(line) + " failed; the lines after it were not run.");
            return;
        }
    }
}

// Picks the object and the selection list that fit the present registry, then leaves the lookup
// and the write to the helpers below. The selection text itself is not examined here.
BOOL ZentarBaseDoc::_SetBatchTestDrive(std::string selection) {
    if (!m_pRegistry) return FALSE;
    // Both start values match none of the cases that choose a list, so if the registry fills in no
    // category the command ends with the message below instead of writing to a guessed place.
    int category = 0;
    RegTypeEnum type = REG_INVALID;
    m_pRegistry->GetRegistryCategory(category);
    m_pRegistry->GetCurrentRegistryType(type);
    const int t = static_cast<int>(type);
    RegistryIdType object = 0;
    const char* list = nullptr;
    if (category == 1) object = kMotorAxis, list = "EnumDriveType";
    else if (category == 2) object = kMotorAxis, list = "EnumXol4DriveType";
    else if (category >= 3 && category <= 5) {
        // In these categories the type decides the list. A type not named here leaves list null,
        // and the command is refused even though the object is known.
        object = kSetup;
        if (t == 10) list = "EnumQdDriveTypeWyb";
        else if (t == 11 || t == 12) list = "EnumQdDriveTypeWyi";
        else if (t == 13) list = "EnumQdDriveTypeVyxb";
        else if (t == 14 || t == 15) list = "EnumQdDriveTypeVyxi";
        else if (t == 18 || t == 19) list = "EnumQdDriveTypeOvd";
    }
    if (!object || !list) {
        tqlTraceDlg::PostMsg("[Batch Test] Drive: this configuration has no drive type to set");
        return FALSE;
    }
    return _SetBatchTestDriveType(selection, object == kMotorAxis, list);
}

BOOL ZentarBaseDoc::_SetBatchTestDriveType(const std::string& selection, bool motorAxis, const char* list) {
    // The closing zero is needed: _SetBatchTestByRegAddr copies the target up to its first zero.
    RegistryIdType target[] = {motorAxis ? kMotorAxis : kSetup, kDriveTypeItem, 0};
    RegistryIdType id = ListId(m_registry, list);
    // Derived: a registry without a list of that name names its drive types
    // in the list the drive-type item itself takes its choices from, the one
    // its page's field offers.
    if (id == 0 && m_pRegistry) {
        RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
        std::copy(std::begin(target), std::end(target), address);
        TqlVariant units;
        // If this fails too, id stays 0, which _SetBatchTestByRegAddr refuses before it writes
        // anything.
        if (m_pRegistry->GetAttribute(address, ATTR_UnitsSelection, units) == S_OK)
            id = static_cast<RegistryIdType>(static_cast<long>(units));
    }
    return _SetBatchTestByRegAddr(selection, target, id);
}

// Works in three steps: the selection text becomes an id, the id within the given list yields a
// number, and that number is written to the target. Each step returns FALSE on failure, and since
// the write comes last, a failure before it leaves the drive type as it was.
BOOL ZentarBaseDoc::_SetBatchTestByRegAddr(const std::string& selection, const RegistryIdType* target,
                                           RegistryIdType list) {
    VariablesProxy proxy;
    if (!m_pRegistry || m_pRegistry->GetZentarVariables(&proxy.p) != S_OK || !proxy.p) {
        tqlTraceDlg::PostMsg("Kor3 Internal Error[ZentarBaseDoc::_SetBatchTestByRegAddr], IRegistry::GetZentarVariables call failed.");
        return FALSE;
    }
    int id = 0;
    if (proxy.p->GetSelection(selection.c_str(), static_cast<int>(selection.size()), id) != S_OK) {
        tqlTraceDlg::PostMsg("[Batch Test] Drive: Selection not valid %s", selection.c_str());
        return FALSE;
    }
    // Addresses the entry as units object, list, selection id. It is the entry's ATTR_DefaultNum
    // that gets written, not the selection id.
    const RegistryIdType at[] = {RID_cvxUnitsObject, list, static_cast<RegistryIdType>(id), 0};
    TqlVariant number;
    if (list == 0 || m_pRegistry->GetAttribute(at, ATTR_DefaultNum, number) != S_OK) {
        // The selection may name another list's drive: only the numbers of
        // this registry's list are ever written.
        RegistryIdType desc[MAX_REGISTRY_DEPTH + 1] = {};
        std::copy(std::begin(at), std::end(at), desc);
        // Second attempt at the same entry, this time through its description. A list of 0 is
        // ruled out first, because the zero would end the address right after the units object.
        if (list == 0 || !BatchDescAttribute(m_registry, desc, ATTR_DefaultNum, number)) {
            tqlTraceDlg::PostMsg("[Batch Test] Drive: Can not get cvxUnits selection value");
            return FALSE;
        }
    }
    // One element longer than the greatest depth and zeroed, so that the address stays terminated
    // even when the target fills every level.
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    for (unsigned i = 0; i < MAX_REGISTRY_DEPTH && target[i]; ++i) address[i] = target[i];
    if (m_pRegistry->SetAttribute(address, ATTR_cvxValue, number) != S_OK) {
        tqlTraceDlg::PostMsg("[Batch Test] Drive: failed to set the drive enum");
        return FALSE;
    }
    return TRUE;
}

// The name goes to one of two setters depending on the registry type: types 7, 21 and 22 use the
// Xol4 one. Any answer other than S_OK counts as a motor that was not found.
BOOL ZentarBaseDoc::_SetBatchTestMotor(const std::string& name) {
    RegTypeEnum type = REG_INVALID;
    if (!m_pRegistry) return FALSE;
    m_pRegistry->GetCurrentRegistryType(type);
    const HRESULT hr = IsXol4Type(type) ? m_pRegistry->SetXol4cvxMotorType(name.c_str())
                                        : m_pRegistry->SetcvxMotorType(name.c_str());
    if (hr != S_OK) {
        tqlTraceDlg::PostMsg("[Batch Test] failed to find Motor: %s", name.c_str());
        return FALSE;
    }
    return TRUE;
}

void ZentarBaseDoc::BatchTestRecreate(std::string typeName) {
    static const struct {
        const char* name;
        RegTypeEnum type;
    } kTypes[] = {{"REG_KOR3", REG_KOR3},     {"REG_KOR3DN", REG_KOR3DN},   {"REG_KOR3PB", REG_KOR3PB},
                  {"REG_KOR3EIP", REG_KOR3EIP}, {"REG_KOR4", REG_KOR4},     {"REG_KOR4DN", REG_KOR4DN},
                  {"REG_KOR4PB", REG_KOR4PB},   {"REG_KOR4EIP", REG_KOR4EIP}, {"REG_VYXP", REG_VYXP},
                  {"REG_VYXPDN", REG_VYXPDN},   {"REG_VYXPPB", REG_VYXPPB}};
    const std::string name = Trimmed(typeName);
    // Stays REG_INVALID unless a table entry matches without regard to case, so a new type can be
    // chosen by name only after it is added to the table.
    RegTypeEnum type = REG_INVALID;
    for (const auto& t : kTypes)
        if (IEquals(name, t.name)) type = t.type;
    BatchTestLog log;
    if (type == REG_INVALID) {
        // A misspelt name must not turn the project into another product's.
        if (log.Open()) log.Traced(" - ERROR- Recreate: unknown registry type [" + name + "]; the registry is kept.");
        return;
    }
    // Revisions 36 and 34 are the pair that OnConvert uses as kNewestRevision and
    // kNewestBaseRevision. Raise them together, or a recreated project and an upgraded one end up
    // at different revisions.
    if (!m_pRegistry || FAILED(m_pRegistry->Recreate(type, static_cast<RevEnum>(36), 34, 1))) {
        tqlTraceDlg::PostMsg(" == BatchTest - Failed to recreate the registry as [%s]", name.c_str());
        if (log.Open()) log.Line(" - ERROR- Failed to recreate the registry as [" + name + "]");
        return;
    }
    // Set only after success, so that after a failure the document does not claim a type that was
    // never built.
    m_regType = type;
}

// ---------------------------------------------------------------------------
// Device commands

void ZentarBaseDoc::BatchTestDownLoad() {
    BatchTestLog log;
    // Without a log there is no download, since its outcome could not be recorded.
    if (!log.Open()) return;
    OnDownload();
    // OnDownload drops the result of Download. A failure within its protected steps ends in
    // DisconnectFromDevice and so shows up here as a missing connection.
    if (IsConnected()) CheckFaults(log, 0);
    else log.Traced(" - ERROR- Not Connected after Download");
}

void ZentarBaseDoc::BatchTestIsConnected() {
    BatchTestLog log;
    if (!log.Open()) return;
    if (IsConnected()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, "    == BatchTest - Connected");
        CheckFaults(log, 0);
    } else {
        log.Traced(" - ERROR- Not Connected");
    }
}

void ZentarBaseDoc::GetBatchTestParameter(std::string line) {
    // Appends like every other entry: the run's record stays whole.
    BatchTestLog log;
    if (!log.Open()) return;
    if (!IsConnected()) {
        log.Traced(" - ERROR- Not Connected");
        return;
    }
    const std::string value = _GetVariable(line);
    const size_t at = line.find("Get:");
    // The name has to be cut at the same place as in _GetVariable, or the guard would be asked
    // about a different name from the one read. The min keeps substr within a line shorter than
    // four characters.
    const std::string name = Trimmed(line.substr(at == std::string::npos ? std::min<size_t>(4, line.size()) : at + 4));
    // Masked by name here, in addition to the check by address in _GetVariable. For "Get: Speed"
    // with the value 1500 the entry reads "Get: Speed == 1500".
    const std::string shown = line + " == " + (GuardedParameters::IsGuardedName(name.c_str()) ? GuardedParameters::kMask : value);
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, " == BatchTest - %s", shown.c_str());
    log.Line(shown);
}

// Goes from name to handle to address, reads the device, then returns the registry's text for the
// value. Failures come back as the plain text "Error", which the caller logs in place of a value.
std::string ZentarBaseDoc::_GetVariable(const std::string& line) {
    size_t at = line.find("Get:");
    if (at == std::string::npos) {
        tqlTraceDlg::PostMsg("[Batch Test] Get: is missing the  \"Get:\" in %s", line.c_str());
        at = 0;
    }
    const std::string name = Trimmed(at + 4 <= line.size() ? line.substr(at + 4) : std::string());
    VariablesProxy proxy;
    if (!m_pRegistry || m_pRegistry->GetZentarVariables(&proxy.p) != S_OK || !proxy.p) {
        tqlTraceDlg::PostMsg("Kor3 Internal Error[ZentarBaseDoc::_GetVariable], IRegistry::GetZentarVariables call failed.");
        return "Error";
    }
    proxy.p->SetXolAdvSysMode(static_cast<EnumUserLevel>(15), static_cast<EnumUserLevelGroup>(0));
    int handle = 0;
    if (proxy.p->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()), handle) != S_OK) {
        tqlTraceDlg::PostMsg("[Batch Test] failed get handle to variable: %s", name.c_str());
        return "Error";
    }
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    if (proxy.p->GetVarHandleRegAddr(handle, address, MAX_REGISTRY_DEPTH) != S_OK) {
        tqlTraceDlg::PostMsg("[Batch Test] failed get Registry address from handle: %s", name.c_str());
        return "Error";
    }
    // A secret is never read out for the log, whatever name reached it.
    if (GuardedValues::IsGuarded(address)) return GuardedValues::kMask;
    TqlVariant value;
    if (m_pRegistry->ReadDirect(address, value, static_cast<OnlineValueStorageEnum>(1), 1) != S_OK) {
        tqlTraceDlg::PostMsg("[Batch Test] failed ReadDirect of : %s", name.c_str());
        return "Error";
    }
    TqlVariant text;
    // The number read above is not used. The text is asked for only after the read has succeeded,
    // so a failed read returns "Error" and not a text held from earlier.
    if (m_pRegistry->GetAttribute(address, ATTR_cvxKorValueString, text) != S_OK) return "Error";
    return text.GetText();
}

// ---------------------------------------------------------------------------
// Test run

BOOL ZentarBaseDoc::BatchTest(int logDeviceInfo, BOOL ignoreFaults, BOOL stopOnError, int pollWaitMs) {
    // Also protects the assignment below, which destroys the previous run object: that must not
    // happen while it is still running.
    if (IsBatchTestBusy()) return FALSE;  // one run at a time
    // Cleared before Start, so that nothing the new run records is wiped.
    m_batchTestResult = 0;
    m_batchRun = std::make_unique<BatchTestRun>(*this, BatchTestRun::Options{logDeviceInfo, ignoreFaults != FALSE,
                                                                              stopOnError != FALSE, pollWaitMs});
    return m_batchRun->Start() ? TRUE : FALSE;
}

// Asks the run object itself, not the m_batchTestRunning flag that OnConvert and Download consult.
// Before the first run there is no object, and the answer is FALSE.
BOOL ZentarBaseDoc::IsBatchTestBusy() { return m_batchRun && m_batchRun->IsRunning() ? TRUE : FALSE; }

// Returns 1 when the flag reads zero, or when a fault was found and reported but ignoreFaults is
// set. It returns 0 otherwise, which includes a missing connection and a failed read.
int ZentarBaseDoc::CheckFaults(BatchTestLog& log, int ignoreFaults) {
    if (!IsConnected() || !m_pRegistry) return 0;
    int category = 0;
    m_pRegistry->GetRegistryCategory(category);
    // The fault flag has a different name in each family. Categories other than 1 and 2 use a
    // bitmap, where any set bit counts: 0x10 is as much a fault as 1.
    const char* flag = category == 2 ? "Error.Errored" : category == 1 ? "Fault.Faulted" : "Fault.DriveFaultsBitmap";
    const bool errored = category == 2;
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    TqlVariant value;
    if (!BatchAddress(m_registry, flag, address) ||
        m_pRegistry->ReadDirect(address, value, static_cast<OnlineValueStorageEnum>(0), 1) != S_OK) {
        plat::MessageBox(std::string("Internal Error: failed ReadDirect of ") + flag + ".\n");
        log.Traced(std::string("[ZentarBaseDoc::CheckFaults] - ERROR- failed to read ") + flag + ".");
        return 0;
    }
    if (IntOr(value, 0) == 0) {
        // Forgetting the text here lets the same fault be logged again if it returns after having
        // cleared.
        m_batchTestFault.clear();
        return 1;
    }
    const std::string status = errored ? " - ERROR- Error.Errored set." : std::string(" - FAULT- ") + flag + " set.";
    if (errored) {
        // The error details are refreshed so that the reference text is current.
        for (const char* detail : {"Error.RkDriveErrorsBitmap", "Error.VireoErrorsBitmap", "Error.39.SubError",
                                   "TripLog.0.TripXCode"}) {
            // A fresh zeroed address for each detail, so nothing of a longer one remains behind a
            // shorter one. A detail that this registry lacks is skipped, and a failed read does
            // not stop the check.
            RegistryIdType at[MAX_REGISTRY_DEPTH + 1] = {};
            TqlVariant ignored;
            if (BatchAddress(m_registry, detail, at))
                m_pRegistry->ReadDirect(at, ignored, static_cast<OnlineValueStorageEnum>(0), 1);
        }
    }
    TqlVariant reference;
    if (m_pRegistry->GetAttribute(errored ? "Error.cvxReference" : "Fault.cvxReference", ATTR_cvxValue, reference) != S_OK)
        return 0;
    std::string text = reference.GetText();
    // Only a changed text is logged. With a fault that stays set, the first call writes the
    // entries and later calls go straight to the return value.
    if (text != m_batchTestFault) {
        log.Line(status);
        // The text is kept as it was read, before the trimming below. If the trimmed form were
        // kept, a text ending in a line break would differ at every call and be logged each time.
        m_batchTestFault = text;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        // Line breaks inside the text are dropped without a blank in their place, which keeps the
        // fault to a single log line: "A", a line break and "B" become "AB".
        std::string oneLine;
        for (char c : text)
            if (c != '\r' && c != '\n') oneLine += c;
        if (!oneLine.empty()) {
            log.Line((errored ? "   ERROR: " : "   FAULT: ") + oneLine);
            tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, errored ? "    == BatchTest - Error Detected %s"
                                                                     : "    == BatchTest - Fault Detected %s",
                                           oneLine.c_str());
        }
    }
    return ignoreFaults ? 1 : 0;
}
