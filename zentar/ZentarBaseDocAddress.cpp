// ZentarBaseDoc: a new Modbus address or serial baud rate for the connected
// device, and the reconnection with it.
#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "platform/gui/AppMainWidget.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "trace/EventWait.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/PollingSuspension.h"
#include "zentar/ZentarAddressDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarBaudRateDlg.h"
#include "zentar/cBaseStream.h"

#include <cstdio>

namespace {

RegistryIdType kWriteRamToNvm[] = {0x50A2, 0x23B5, 0};

// The device restarts its line with the new setting: give it a moment,
// keeping the windows alive.
void LetTheDeviceSettle() { ProcessEventsUntil({}, 600); }

// The category starts at 1, so a registry that leaves it untouched counts as not mapped. Both ends
// of the range belong to it: 3 and 5 give true, 2 and 6 give false.
bool IsRegisterMapped(IRegistry* r) {
    int category = 1;
    r->GetRegistryCategory(category);
    return category >= 3 && category <= 5;
}

}  // namespace

// Returns TRUE only when a project address was found, OpenStream returned 0 and the stream then
// became idle. Any other outcome ends in the error box and a trace line, and the online status is
// not set here. The name in who only labels that trace line.
BOOL ZentarBaseDoc::_ReopenAtProjectAddress(const char* who) {
    CDWordArray addresses;
    const bool known = _GetAddresses(addresses) && !addresses.empty();
    // Only the first address counts. Without one this stays 0, the stream is not touched, and the
    // error text names device 0.
    const DWORD first = known ? addresses.front() : 0;
    bool opened = false;
    if (known && m_pStream) {
        // The address goes to the open parameters, to the transport if there is one, and into the
        // path. All of this has to precede OpenStream, or the open would run with the old
        // settings.
        m_pStream->m_open.deviceId = static_cast<WORD>(first);
        if (m_pStream->m_pTransport) m_pStream->m_pTransport->SetDeviceId(first);
        SetModbusInStrTcpPath(static_cast<int>(first));
        if (m_pathState == 2) m_pStream->SetTcpPath(m_ipPath.c_str());
        // The idle wait is entered only after a successful open, because && stops at the first
        // false.
        opened = m_pStream->OpenStream() == 0 && _WaitForIdleStream(nullptr);
    }
    if (!opened) {
        char id[32];
        std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(first));
        std::string text = LoadMessageString(14078);
        // Replaces the first %1 only, so address 17 puts "17" in its place. A text without the
        // marker is shown unchanged.
        if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, id);
        ErrorBox(text.c_str(), 14078, 14079);
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::%s] Failed to open Device %lu.", who, static_cast<unsigned long>(first));
        return FALSE;
    }
    m_pRegistry->SetOnlineStatus(1);
    return TRUE;
}

void ZentarBaseDoc::_ChangeAddressLimits(WORD& minimum, WORD& maximum) {
    CDefaults defaults;
    minimum = static_cast<WORD>(defaults.GetMinNode());
    maximum = static_cast<WORD>(defaults.GetMaxNode());
}

void ZentarBaseDoc::OnDeviceChangeaddress() {
    if (!m_pRegistry) return;
    // This object lives until the function returns, so it spans the dialog, the disconnection and
    // the reopening.
    PollingSuspension polling(m_pRegistry, "OnDeviceChangeaddress");
    _WaitForIdleStream(nullptr);
    WORD minimum = 0, maximum = 0;
    _ChangeAddressLimits(minimum, maximum);
    ZentarAddressDlg dlg(this, minimum, maximum, AppMainWidget());
    if (dlg.DoModal() == IDOK) {
        DisconnectFromDevice(FALSE);
        if (dlg.IsWritten()) {
            LetTheDeviceSettle();
            _ReopenAtProjectAddress("OnDeviceChangeaddress");
            if (IsRegisterMapped(m_pRegistry)) {
                TqlVariant one(static_cast<unsigned short>(1));
                if (FAILED(m_pRegistry->WriteDirect(kWriteRamToNvm, one, 1)))
                    tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnDeviceChangeaddress] Failed to Write(NVM.WriteRAMtoNVM)");
            }
        } else {
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnDeviceChangeaddress] User did not select a different address)");
            ErrorBox(14465, 14079);
        }
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnDeviceChangeaddress] Exit.");
}

void ZentarBaseDoc::OnDeviceChangebaudrate() {
    if (!m_pRegistry) return;
    PollingSuspension polling(m_pRegistry, "OnDeviceChangebaudrate");
    // Pairs the two SuspendErrorMsgs calls through scope, so the early return after a cancelled
    // dialog also switches the messages back on. A null stream is accepted and does nothing.
    struct QuietStream {
        cBaseStream* s;
        explicit QuietStream(cBaseStream* stream) : s(stream) {
            if (s) s->SuspendErrorMsgs(TRUE, "ZentarBaseDoc::OnDeviceChangebaudrate");
        }
        ~QuietStream() {
            if (s) s->SuspendErrorMsgs(FALSE, "ZentarBaseDoc::OnDeviceChangebaudrate");
        }
    };
    BOOL reopened = FALSE;
    {
        // The inner block ends before the stream is reopened. Stream errors are therefore held
        // back during the dialog, the disconnection and the wait, but no longer by this guard
        // while reopening.
        QuietStream quiet(m_pStream);
        ZentarBaudRateDlg dlg(this, AppMainWidget());
        // The line changes only when the device confirmed the new rate.
        if (dlg.DoModal() != IDOK) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnDeviceChangebaudrate] Exit.");
            return;
        }
        DisconnectFromDevice(FALSE);
        LetTheDeviceSettle();
    }
    // Has to come before the reopening, which opens this same stream.
    if (m_pStream) m_pStream->LoadDefaultBaudRate();
    reopened = _ReopenAtProjectAddress("OnDeviceChangebaudrate");
    if (reopened) {
        // The category decides what follows a successful reopening: outside 3 to 5 the project is
        // downloaded, inside it a single 1 is written instead.
        if (!IsRegisterMapped(m_pRegistry)) {
            // Released by hand because the object would otherwise last until the function returns,
            // and so through the whole Download call.
            polling.Release();
            Download();
        } else {
            TqlVariant one(static_cast<unsigned short>(1));
            // A failed write is only traced; the connection stays open.
            if (FAILED(m_pRegistry->WriteDirect(kWriteRamToNvm, one, 1)))
                tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnDeviceChangebaudrate] Failed to Write NVM.WriteRAMtoNVM");
        }
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnDeviceChangebaudrate] Exit.");
}
