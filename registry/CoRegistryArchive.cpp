// CoRegistry: the registry's share of a binary project file. Storing writes
// the program objects as one block of create datagrams (a 32-bit byte
// count, then the bytes); loading applies them and decodes the system
// programs back into the registry's values.
#include "corelib/BlobStream.h"
#include "platform/archive.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/ProgramNodes.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

namespace {

// One row per program object: the id sought under the data root, the line sent to the trace
// filter, and the heading written to m_traceLog while tracing is on.
struct ArchivedObject {
    RegistryIdType object;
    const char* trace;
    const char* log;
};
// Row order is encoding order: all objects go into one shared stream, so moving a row moves its
// datagrams in the stored block.
constexpr ArchivedObject kArchived[] = {
    {RID_SysProgram, "[CoRegistry::_Serialize] Encode SysProgram.", "Serialize System Programs"},
    {RID_Program, "[CoRegistry::_Serialize] Encode User Program.", "Serialize User Programs"},
    {RID_SpecialProgram, "[CoRegistry::_Serialize] Encode Special Program.", "Serialize Special Programs"},
    {RID_RealTimeProgram, "[CoRegistry::_Serialize] Encode Servo Program.", "Serialize Servo Programs"},
    {RID_CyclicProgram, "[CoRegistry::_Serialize] Encode Cyclic Program.", "Serialize Cyclic Programs"},
};

}  // namespace

// Tells whether a load brought parameter values. It looks for a root child whose ATTR_EncodeGroup
// points at a filled slot of m_sysProgramTable, so it must run after the programs are read in.
bool CoRegistry::_HoldsEncodedGroups() const {
    if (!m_pDataRoot) return false;
    for (const auto& c : m_pDataRoot->Children()) {
        TqlVariant group;
        int64_t g = 0;
        if (!c->GetAttribute(ATTR_EncodeGroup, group) || !VariantToInt64(group, g)) continue;
        // The test g > 0 comes first, so the cast never sees a negative number. With a table of 8
        // slots, group 3 counts if slot 3 is filled; groups 0 and 8 are passed over.
        if (g > 0 && static_cast<size_t>(g) < m_sysProgramTable.size() && m_sysProgramTable[static_cast<size_t>(g)])
            return true;
    }
    return false;
}

HRESULT CoRegistry::_Serialize(CArchive& archive) {
    Guard guard = Lock();
    if (IsTracing()) {
        char text[96];
        std::snprintf(text, sizeof text, "Module interface Rev: %d , Base Drive Interface Rev: %d",
                      static_cast<int>(m_eInterfaceRev), static_cast<int>(m_nBaseInterfaceRev));
        m_traceLog.Add(text);
        m_traceLog.EndLine();
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_Serialize] Serialize- %s", text);
    }
    HRESULT result = E_FAIL;
    if (archive.IsStoring()) {
        BlobStream stream;
        bool encoded = false;
        bool failed = false;
        for (const ArchivedObject& a : kArchived) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", a.trace);
            if (IsTracing()) {
                m_traceLog.Separator();
                m_traceLog.Add(a.log);
                m_traceLog.EndLine();
            }
            // An object missing from the root is skipped and is no failure by itself.
            if (RegNode* object = ChildOf(m_pDataRoot.get(), a.object)) {
                encoded = true;
                // One object that cannot be encoded fails the whole store.
                if (object->EncodeObject(stream) != 0) failed = true;
            }
        }
        // The block is written whatever the loop found, so the caller must go by the result.
        stream.Serialize(archive);
        // Storing succeeds only if at least one object was present and none failed: five absent
        // objects give E_FAIL, two encoded and three absent give S_OK.
        result = encoded && !failed ? S_OK : E_FAIL;
    } else {
        _ClearCreated();
        // The values come from the file: they keep its time of the last
        // change (a user's edit afterwards stamps a new one).
        SuspendPolling(1, "CoRegistry::_Serialize");
        // The destructor ends the suspension however this branch is left. After a successful load
        // that is after the motor check, with the lock already released.
        struct Resume {
            CoRegistry& reg;
            ~Resume() { reg.SuspendPolling(0, "CoRegistry::_Serialize"); }
        } resume{*this};
        BlobStream stream;
        stream.Serialize(archive);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_Serialize] Decode stream into programs.");
        if (IsTracing()) {
            m_traceLog.Add("Decode Stream into Program");
            m_traceLog.EndLine();
        }
        result = _ReadPrograms(stream);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_Serialize] Decode programs into registry.");
        if (result == S_OK) {
            if (IsTracing()) {
                m_traceLog.Separator();
                m_traceLog.Separator();
                m_traceLog.Add("Decode Program Code into Registry");
                m_traceLog.EndLine();
            }
            // Runs only after an exact S_OK from _ReadPrograms, since it works on the programs
            // just read.
            result = Decode();
        }
        if (SUCCEEDED(result)) {
            // Worked out while the lock is still held, because it walks the tree and the program
            // table.
            m_archiveHeldValues = _HoldsEncodedGroups();
            if (!m_archiveHeldValues)
                tqlTraceDlg::PostMsg("[CoRegistry::_Serialize] FYI: the file holds programs only, no parameter values");
            else
                ++m_valuesLoaded;
            guard.unlock();  // the motor check may show a dialog
            _FinishLoadWithMotorCheck("[CoRegistry::_Serialize] Verify motor.");
            result = S_OK;
        }
    }
    // Reached when storing and loading alike, after failures too.
    PurgeHistory();
    return result;
}
