// The registry's trace log and its dump: the members of CoRegistry that
// open and close the log and write the diagnostic dump.
#include <cstdio>
#include <cstring>

#include "platform/dumpcontext.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"

// Opens, switches or closes the trace log, and writes both node trees to a dump context. Turning
// tracing on resolves the path, closes a log already running, opens the new file and writes its
// header lines; only then is the tracing flag set. A file that cannot be opened is reported in a
// message box, yet the method still returns S_OK, so callers must ask IsTracing for the outcome.
HRESULT CoRegistry::_SetTracing(int on, const char* fileName) {
    if (on) {
        std::string path = fileName ? fileName : "";
        // A bare name goes into the user's own log folder, never into a
        // folder that other users can write to.
        bool usable = !path.empty();
        if (path.find_first_of("/\\") == std::string::npos) {
            const std::string folder = TraceLog::UserLogFolder();
            usable = usable && !folder.empty();
            path = folder + path;
        }
        // The running log closes before the new one is tried, so a failed switch leaves tracing
        // off.
        if (IsTracing()) {
            m_traceLog.EndOpenLine();
            m_traceLog.Close();
            ClearTracing();
        }
        if (usable && m_traceLog.Open(path.c_str())) {
            m_traceLog.SetFilePath(path.c_str());
            char line[1200];
            std::snprintf(line, sizeof line, "Trace Log File: %s ", path.c_str());
            m_traceLog.Add(line);
            m_traceLog.EndLine();
            if (m_eRegType != REG_INVALID) {
                std::snprintf(line, sizeof line, "Registry Type: %s, Registry interface Rev: %d",
                              _GetStrRegistryType().c_str(), static_cast<int>(m_eInterfaceRev));
                m_traceLog.Add(line);
                m_traceLog.EndLine();
            }
            SetTracing();
        } else {
            char text[1200];
            std::snprintf(text, sizeof text, "Unable to open Trace Log File: %s", path.c_str());
            plat::MessageBox(text, {}, MB_OK);
        }
    } else if (IsTracing()) {
        m_traceLog.EndOpenLine();
        m_traceLog.Close();
        ClearTracing();
    }
    return S_OK;
}

void CoRegistry::_DebugAddto(std::string& text, unsigned short value) {
    char buf[8];
    // A space, four hex digits and the terminator take six of the eight bytes: 0x5a is appended as
    // " 005a".
    std::snprintf(buf, sizeof buf, " %04x", value);
    text += buf;
}

HRESULT CoRegistry::Dump(CDumpContext& dc) {
    // Held to the end, so both trees are written under one lock.
    Guard guard = Lock();
    dc << "Registry Type = " << _GetStrRegistryType() << "\n";
    dc << "Module IRev Type = " << std::to_string(static_cast<int>(m_eInterfaceRev)) << "\n";
    dc << "Quadrel IRev Type = " << std::to_string(m_nBaseInterfaceRev) << "\n";
    dc << "\n\n";
    dc << "The Description Node Tree\n" << "-------------------------\n";
    // Either root may be null; its heading is then written with nothing below it.
    if (m_pDescRoot) m_pDescRoot->Dump(dc);
    dc << "\n";
    dc << "The Data Node Tree\n" << "------------------\n";
    if (m_pDataRoot) m_pDataRoot->Dump(dc);
    return S_OK;
}
