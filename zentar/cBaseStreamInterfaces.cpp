// The stream's nested interface objects: each forwards to the stream.
#include "trace/tqlTraceDlg.h"
#include "zentar/cBaseStream.h"

// Both nested objects answer through this lookup, so a caller holding either interface can reach
// the other. No reference is taken: the pointer lasts only as long as the stream, whatever AddRef
// and Release are called.
HRESULT cBaseStream::_QueryInterface(const GUID& iid, void** out) {
    if (iid == IID_ICmp) {
        *out = static_cast<ICmp*>(&m_xCmp);
        return S_OK;
    }
    if (iid == IID_IStreamIO) {
        *out = static_cast<IStreamIO*>(&m_xStreamIO);
        return S_OK;
    }
    *out = nullptr;
    // An unknown id leaves null in the caller's pointer, not a stale value.
    return E_FAIL;
}

// ----- IStreamIO ------------------------------------------------------------

HRESULT cBaseStream::XStreamIOCls::QueryInterface(const GUID& iid, void** out) { return m_s._QueryInterface(iid, out); }

HRESULT cBaseStream::XStreamIOCls::GetInSize(int* size) {
    *size = m_s.m_in.GetSize();
    return S_OK;
}

HRESULT cBaseStream::XStreamIOCls::ReadArray(std::vector<BYTE>* out, int n) { return m_s.ReadArray(out, n); }
HRESULT cBaseStream::XStreamIOCls::Read(BYTE* out, int n) { return m_s.Read(out, n); }
HRESULT cBaseStream::XStreamIOCls::Peek(BYTE* out, int n) { return m_s.Peek(out, n); }
HRESULT cBaseStream::XStreamIOCls::WriteArray(const std::vector<BYTE>* data) { return m_s.WriteArray(data); }
HRESULT cBaseStream::XStreamIOCls::Write(const BYTE* data, int n) { return m_s.Write(data, n); }
// The stream's int goes out unchanged as an HRESULT, so its sign decides: STATUS_DISPATCHED (1)
// passes SUCCEEDED, while STATUS_REJECTED (-3) counts as FAILED.
HRESULT cBaseStream::XStreamIOCls::Flush() { return m_s.Flush(); }

// The counters are loaded one after the other, so the pair is not a single snapshot while another
// thread is counting.
HRESULT cBaseStream::XStreamIOCls::GetQueueCounts(UINT* dispatched, UINT* pending) {
    if (!dispatched || !pending) return E_POINTER;
    *dispatched = m_s.m_uiDispatched;
    *pending = m_s.m_uiPending;
    return S_OK;
}

HRESULT cBaseStream::XStreamIOCls::ResetQueueCounters() { return ResetCounters(false); }

HRESULT cBaseStream::XStreamIOCls::ResetQueueCountersUnlessInStep() { return ResetCounters(true); }

HRESULT cBaseStream::XStreamIOCls::ResetCounters(bool unlessInStep) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[cBaseStream::XStreamIOCls::ResetQueueCounters] Reset the queue counters");
    tqlTraceDlg::PostMsgWithFilter(
        TRACE_MODBUS,
        "[cBaseStream::XStreamIOCls::ResetQueueCounters] m_dwBytesXfered=0, m_uiDispatched=0,  m_uiPending=0");
    // The byte total restarts along with the queue counters, so GetStatistics reports bytes since
    // the last reset.
    m_s.m_dwBytesXfered = 0;
    m_s.m_uiDispatched = 0;
    m_s.m_uiPending = 0;
    // The resync runs directly on the caller's thread, not as a posted message. Both branches end
    // in OnResync unless a subclass overrides OnResyncUnlessInStep.
    if (unlessInStep)
        m_s.OnResyncUnlessInStep();
    else
        m_s.OnResync(0, 0);
    return S_OK;
}

// Unlike in GetQueueCounts, no pointer is checked, so all six must be valid.
HRESULT cBaseStream::XStreamIOCls::GetStatistics(int* inSize, int* outCount, UINT* dispatched, UINT* pending,
                                                 int* spare, DWORD* bytes) {
    *inSize = m_s.m_in.GetSize();
    *outCount = m_s.m_out.GetCount();
    *dispatched = m_s.m_uiDispatched;
    *pending = m_s.m_uiPending;
    *spare = m_s.GetSpareCounter();
    *bytes = m_s.m_dwBytesXfered;
    return S_OK;
}

// A count of 0 can also mean that there is no transport.
HRESULT cBaseStream::XStreamIOCls::GetBlocksAnswered(DWORD* count) {
    *count = m_s.m_pTransport ? m_s.m_pTransport->GetBlocksAnswered() : 0;
    return S_OK;
}

// ----- ICmp -----------------------------------------------------------------

HRESULT cBaseStream::XCmpCls::QueryInterface(const GUID& iid, void** out) { return m_s._QueryInterface(iid, out); }

BOOL cBaseStream::XCmpCls::IsUsingCmp() { return m_s.m_open.useCmp; }

// Only 0 counts as success here: a positive result such as 1 becomes E_FAIL, although IStreamIO
// would pass it on as a success.
HRESULT cBaseStream::XCmpCls::ReadParameter(BYTE menu, BYTE parameter, int* type, int* value) {
    return m_s.ReadParameter(menu, parameter, type, value) == 0 ? S_OK : E_FAIL;
}

HRESULT cBaseStream::XCmpCls::WriteParameter(BYTE menu, BYTE parameter, int reserved, UINT value) {
    return m_s.WriteParameter(menu, parameter, reserved, value) == 0 ? S_OK : E_FAIL;
}

// The stream's own result is dropped, so S_OK says nothing about whether a code was stored.
HRESULT cBaseStream::XCmpCls::GetLastErrorCode(int* code) {
    m_s.GetLastErrorCode(code);
    return S_OK;
}

HRESULT cBaseStream::XCmpCls::GetLastErrorText(std::string* text) {
    m_s.GetLastErrorText(text);
    return S_OK;
}
