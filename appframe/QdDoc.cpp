#include "appframe/QdDoc.h"

#include "appframe/QdDocProxy.h"
#include "appframe/QdMessages.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>

CALDX_IMPLEMENT_DYNAMIC(QdDoc, CDocument)

QdDoc::QdDoc() = default;

QdDoc::~QdDoc() {
    m_objects.clear();
    DestroyProxy();
}

BOOL QdDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    CreateProxy();
    m_bNewDocument = TRUE;
    return TRUE;
}

BOOL QdDoc::OnOpenDocument(const char* path) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", "");
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[QdDoc::OnOpenDocument] User File name: %s", path ? path : "");
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    CreateProxy();
    m_bNewDocument = FALSE;
    return TRUE;
}

BOOL QdDoc::OnSaveDocument(const char* path) { return CDocument::OnSaveDocument(path) ? TRUE : FALSE; }

void QdDoc::OnCloseDocument() { CDocument::OnCloseDocument(); }

void QdDoc::Serialize(CArchive&) {}

BOOL QdDoc::_NotSent(MsgItem* item) {
    OnResponse(item);
    return FALSE;
}

BOOL QdDoc::OnRequest(MsgItem* item, UINT) { return _NotSent(item); }

BOOL QdDoc::OnRequest(MsgItem* item) { return _NotSent(item); }

void QdDoc::OnServerDisconnect() { UpdateAllViews(nullptr); }

BOOL QdDoc::IsConnected() { return FALSE; }

BOOL QdDoc::IsLinked() const { return FALSE; }

BOOL QdDoc::ConnectToDevice(const CDWordArray&) { return FALSE; }

void QdDoc::DisconnectFromDevice(BOOL) {}

BOOL QdDoc::GetProductRevInfoFileName(std::string&) { return FALSE; }
BOOL QdDoc::GetProductRevInfoFilePath(std::string&) { return FALSE; }
BOOL QdDoc::BatchTest(int, BOOL, BOOL, int) { return TRUE; }
void QdDoc::SetBatchTestRunning(BOOL) {}
void QdDoc::LoadArrayBatchTestSets(CStringArray&) {}
void QdDoc::BatchTestDownLoad() {}
void QdDoc::BatchTestIsConnected() {}
void QdDoc::GetBatchTestParameter(std::string) {}
void QdDoc::BatchTestRecreate(std::string) {}
void QdDoc::OnConvert() {}

DWORD QdDoc::GetMaxAddress() const { return 0; }

std::string QdDoc::GetProtocolType() const { return {}; }

void QdDoc::QueryForAttachedDevs(CDWordArray&) const {}

BOOL QdDoc::GetDeviceInfo(UINT, DevInfo&) const { return FALSE; }

BOOL QdDoc::GetDeviceOption1ID(UINT, WORD&) const { return FALSE; }

CView* QdDoc::GetFirstView() const { return GetViews().empty() ? nullptr : GetViews().front(); }

BOOL QdDoc::IsBroadcasting(const CDWordArray& addresses) const {
    return std::find(addresses.begin(), addresses.end(), 0u) != addresses.end() ? TRUE : FALSE;
}

BOOL QdDoc::IsSingleAddress(const CDWordArray& addresses) const {
    return addresses.size() == 1 && addresses[0] != 0 ? TRUE : FALSE;
}

BOOL QdDoc::ConfigureDevice() { return FALSE; }

BOOL QdDoc::ValidateDevice(const CDWordArray&) { return FALSE; }

BOOL QdDoc::GetOnlineDriveType(const CDWordArray&, UINT& type, WORD&, WORD&) {
    type = 0;
    return TRUE;
}

void QdDoc::DisconnectFromDevice2() {}

void QdDoc::CreateProxy() {
    if (m_pProxy) return;
    m_pProxy = std::make_unique<QdDocProxy>();
}

void QdDoc::DestroyProxy() {
    if (!m_pProxy) return;
    // A proxy that goes must not stay on the frame's heartbeat list.
    ProxyDisconnect();
    m_pProxy.reset();
}

void QdDoc::ProxyConnect(void*) {
    if (!m_pProxy) return;
    m_pProxy->SetDocument(this);
    if (CWinApp* app = CWinApp::Get(); app && app->GetMainHwnd())
        SendMessage(app->GetMainHwnd(), QdMsg::ADD_CLIENT(), 0, reinterpret_cast<LPARAM>(m_pProxy->Handle()));
}

void QdDoc::ProxyDisconnect() {
    if (!m_pProxy) return;
    if (CWinApp* app = CWinApp::Get(); app && app->GetMainHwnd())
        SendMessage(app->GetMainHwnd(), QdMsg::REMOVE_CLIENT(), 0, reinterpret_cast<LPARAM>(m_pProxy->Handle()));
}
