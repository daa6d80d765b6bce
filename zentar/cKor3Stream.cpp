/*
 * Carries registry packets to the device over the transport and puts the answers in m_in, from
 * where the registry is told to fetch them. A failed send becomes a failure status, an error state
 * and, while the connection is still the same one, a kept link failure. Parameter reads take
 * another path: the caller waits for the stream thread, and the finished item is copied back to
 * the transport, where the last-error methods look for it.
 */
#include "zentar/cKor3Stream.h"

#include "drivelink/DisconnectException.h"
#include "registry/IRegistryIO.h"
#include "trace/MessageBoxes.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

namespace {

// Replaces the first match only; a text without the marker comes back unchanged.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

cKor3Stream::cKor3Stream(std::unique_ptr<cKor3Transport> transport, DWORD readWaitMs)
    : cBaseStream(std::move(transport)), m_readWaitMs(readWaitMs) {}

// The thread must end here: once the base destructor runs, virtual calls no longer reach this
// class's overrides.
cKor3Stream::~cKor3Stream() { EndThread(); }

int cKor3Stream::OpenStream() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cKor3Stream::OpenStream] - Enter");
    const int result = cBaseStream::OpenStream();
    // The question comes after the base open, whose result is passed on only when registry support
    // is there.
    if (!_Transport().IsRegistrySupported()) return -1;
    return result;
}

int cKor3Stream::Purge() {
    m_in.Clear();
    m_out.Reset();
    _PostPurge();
    return 1;
}

void cKor3Stream::OnResync(WPARAM, LPARAM) { _Resync(false); }

void cKor3Stream::OnResyncUnlessInStep() { _Resync(true); }

void cKor3Stream::_Resync(bool unlessInStep) {
    _SetModState(_MOD_CLEAR);
    _ResetEvent(WM_STREAM_PURGE);
    m_idle = 1;
    try {
        if (unlessInStep)
            _Transport().ResetStreamIdsUnlessInStep();
        else
            _Transport().ResetStreamIds();
    } catch (const CDisconnectExceptionBase& e) {
        // The next packet reports the lost device through the stream error.
        tqlTraceDlg::PostMsg("[cKor3Stream::OnResync] %s", e.what());
    }
    // Set after a caught disconnect too, so a wait for the resync ends even with the device gone.
    _SetEvent(WM_STREAM_RESYNC);
}

int cKor3Stream::_TransmitMsg(const std::vector<BYTE>& packet, int* status) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "[cKor3Stream::_TransmitMsg]Note: only called by OnSend ");
    std::vector<BYTE> answer;
    HRESULT result = E_FAIL;
    IRegistryIO* registry = _RegistryIO();
    // Taken before the send, during which the stream may be closed and opened again; a different
    // number afterwards marks the outcome as an old connection's.
    const unsigned connection = _Connection();
    try {
        result = _Transport().SendRegistryPacket(packet, answer);
    } catch (const CDisconnectException3& e) {
        const std::string message = "Output Thread Error\n -" + e.m_strProblem;
        tqlTraceDlg::PostMsg("[cKor3Stream::_TransmitMsg]  DisconnectException3 caught - %s.", e.m_strProblem.c_str());
        _ReportLineFailure(message, connection);
        // A failure of an old connection must not be kept as the reason for the current one.
        if (connection == _Connection()) _KeepLinkFailure({cKor3Transport::StreamFault::Lost, e.m_strProblem});
        // E_ABORT marks a failure already reported here, so the branch below sets the status
        // without reporting it a second time.
        result = E_ABORT;
    } catch (const std::exception&) {
        result = E_FAIL;
    }
    if (result == E_ABORT) {
        *status = STATUS_MSG_FAILURE;
        _SetLastStatus(WM_STREAM_SEND, STATUS_MSG_FAILURE, "MsgItem failed");
        _SetModState(_ERROR);
    } else if (result == S_OK && connection != _Connection()) {
        // The answer came on a connection closed since: what it answers was
        // given up with that connection, and it completes nothing later.
        *status = STATUS_OK;
        tqlTraceDlg::PostMsg("[cKor3Stream::_TransmitMsg] The answer of a connection closed since is dropped");
    } else if (result == S_OK) {
        *status = STATUS_OK;
        // The answer is queued before the registry is told, so the notice never runs ahead of the
        // data. Without a registry it just stays queued.
        m_in.AppendArray(answer);
        if (registry) registry->SetDataPending();
    } else {
        tqlTraceDlg::PostMsg("[cKor3Stream::_TransmitMsg] SendRegistryPacket failed, set last status and close the stream");
        *status = STATUS_MSG_FAILURE;
        _SetLastStatus(WM_STREAM_SEND, STATUS_MSG_FAILURE, "MsgItem failed");
        _SetModState(_ERROR);
        tqlTraceDlg::PostMsg("[cKor3Stream::_TransmitMsg] Error, Response MsgItem Status=%s",
                             GetStatusName(STATUS_MSG_FAILURE).c_str());
        // The inner call fills %1, the outer one removes %2.
        const std::string cancelled = Replace(Replace(LoadMessageString(14158), "%1", LoadMessageString(14359)), "%2", "");
        tqlTraceDlg::PostMsg("[cKor3Stream::_TransmitMsg] %s", cancelled.c_str());
        if (connection == _Connection()) {
            cKor3Transport::StreamFailure failure = _Transport().LastStreamFailure();
            // The transport may have no reason recorded; None would read as no failure, so it
            // becomes Lost.
            if (failure.fault == cKor3Transport::StreamFault::None) failure.fault = cKor3Transport::StreamFault::Lost;
            _KeepLinkFailure(failure);
        }
        const int retries = _Transport().GetRetriesExecuted_CTransportLayer();
        const std::string reportError = _Transport().GetLastReportError();
        tqlTraceDlg::PostMsg("[cKor3Stream::_TransmitMsg] Output Thread Error - %s - Total Retries = %d",
                             reportError.c_str(), retries);
        char message[512];
        std::snprintf(message, sizeof message,
                      "Output Thread Error\n - Registry Protocol failed\n - %s\n - Total Retries = %d",
                      reportError.c_str(), retries);
        _ReportLineFailure(message, connection);
    }
    // Both counters move on every outcome above, failed and dropped packets included.
    m_dwBytesXfered += static_cast<DWORD>(packet.size());
    ++m_uiPending;
    return *status;
}

int cKor3Stream::ReadParameter(BYTE menu, BYTE parameter, int* type, int* value) {
    if (!_CmpUsable()) return -1;
    return _ReadParameterWithThread(menu, parameter, type, value);
}

int cKor3Stream::_ReadParameterWithThread(BYTE menu, BYTE parameter, int* type, int* value) {
    StreamUse use(*this);
    if (!use) return -1;
    tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "[cKor3Stream::_ReadParameterWithThread] - Enter Menu.%d.%d ",
                                   menu, parameter);
    // The transport's item shows the last read's status to GetLastError:
    // pending until this read is done.
    _Transport().RequestReadParameter(menu, parameter);
    CTransportLayerItem* last = _Transport().GetCCmpItem();
    if (!last) return -1;
    std::shared_ptr<ParameterRead> read = _ReadOnStreamThread(menu, parameter, m_readWaitMs);
    // Without a finished read the transport's item is not overwritten, and type and value stay as
    // they were.
    if (!read) return -1;
    *last = read->item;
    return read->item.GetReadParameter(*type, *value) == S_OK ? 0 : -1;
}

int cKor3Stream::WriteParameter(BYTE menu, BYTE parameter, int, UINT value) {
    if (!_CmpUsable()) return -1;
    StreamUse use(*this);
    if (!use) return -1;
    _Transport().WriteParameter(_Transport().GetDeviceId(), menu, parameter, value);
    return 0;
}

int cKor3Stream::GetLastErrorCode(int* code) {
    if (!_CmpUsable()) return -1;
    CCmpItemStatusEnum status = CMP_ITEM_DONE;
    // The code is written only when the transport has a status, while the return value is 0 either
    // way, so the caller should preset it.
    if (_Transport().GetLastError(status) == S_OK) *code = status;
    return 0;
}

int cKor3Stream::GetLastErrorText(std::string* text) {
    text->clear();
    CCmpItemStatusEnum status = CMP_ITEM_DONE;
    if (!_CmpUsable() || _Transport().GetLastError(status) != S_OK) return -1;
    switch (static_cast<int>(status)) {
        case 0: return 0;
        case 5: *text = "Timeout"; break;
        case 6: *text = "Unknown"; break;
        case 7: *text = "No thread"; break;
        case 8: *text = "Not found"; break;
        case -1: *text = "Fail"; break;
        default: break;
    }
    // A named failure also ends here: status 5 gives "Timeout" and -1. Only status 0 returns 0.
    return -1;
}
