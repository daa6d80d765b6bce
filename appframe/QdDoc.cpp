/*
 * Runs a document's connection to its devices: connecting, checking what was found, passing
 * requests out and closing down. ConnectToDevice opens the channel with the first view as its
 * client window; ValidateDevice then checks the addresses and, on success, makes the proxy the
 * client, so later answers and notices return through it. A null m_pLink is the sign of being
 * unlinked, and a refused request, a lost server or a failed connect resets it. Creating or
 * opening a document makes the proxy, but only ProxyConnect gives it the document and signs it up
 * for the heartbeat.
 */
#include "appframe/QdDoc.h"

#include "appframe/QdDocProxy.h"
#include "appframe/QdMessages.h"
#include "commhub/CommChannel.h"
#include "commhub/CommCodes.h"
#include "commhub/CommText.h"
#include "commhub/MsgItem.h"
#include "drivelink/DevInfo.h"
#include "trace/MessageBoxes.h"
#include "platform/gui/AppMainWidget.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <QString>

#include <algorithm>

CALDX_IMPLEMENT_DYNAMIC(QdDoc, CDocument)

QdDoc::QdDoc() = default;

void QdDoc::ProxyEnd::operator()(QdDocProxy* proxy) const {
    if (proxy) proxy->DestroyWindow();
}

void QdDoc::LinkEnd::operator()(CommChannel* channel) const {
    if (!channel) return;
    // Nothing more reaches the document from a channel that goes.
    channel->SetClientWnd(nullptr);
    channel->SetQuiet(TRUE);
    channel->DestroyWindow();
}

// The channel goes before the proxy, whose window may be its client. DestroyProxy is called by
// name because the member's own deleter would destroy the window without first sending
// REMOVE_CLIENT.
QdDoc::~QdDoc() {
    m_objects.clear();
    m_pLink.reset();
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

// Ownership of the item passes to OnResponse, which runs before OnRequest has returned. A caller
// that gets FALSE must therefore not touch or delete the item.
BOOL QdDoc::_NotSent(MsgItem* item) {
    // A channel that cannot take the request is dropped; the item comes
    // back as from a device that does not answer.
    m_pLink.reset();
    if (!item) return FALSE;
    item->SetStatus(ER_NOT_CONNECTED);
    OnResponse(item);
    return FALSE;
}

BOOL QdDoc::OnRequest(MsgItem* item, UINT address) {
    if (m_pLink && item && m_pLink->IsConnected() && m_pLink->OnRequest(item, address)) return TRUE;
    return _NotSent(item);
}

BOOL QdDoc::OnRequest(MsgItem* item) {
    if (m_pLink && item && m_pLink->IsConnected() && m_pLink->OnRequest(item)) return TRUE;
    return _NotSent(item);
}

void QdDoc::OnServerDisconnect() {
    std::string reason;
    if (m_pLink) {
        // Read before the reset, since the channel that holds the reason is destroyed by it. The
        // views are updated afterwards, so they already find the document unlinked.
        reason = m_pLink->GetReasonForDisconnect();
        m_pLink.reset();
    }
    UpdateAllViews(nullptr);
    if (!reason.empty() && !m_bQuiet) WarningBox(FormatMessageId(14158, GetAxisName(), reason).c_str(), 14158, 14159);
}

BOOL QdDoc::IsConnected() { return m_pLink && m_pLink->IsConnected() ? TRUE : FALSE; }

BOOL QdDoc::IsLinked() const { return m_pLink ? TRUE : FALSE; }

// An existing channel is used again, but any result other than CS_CONNECTED drops it, whether it
// was new or not.
BOOL QdDoc::ConnectToDevice(const CDWordArray& addresses) {
    if (!m_pLink) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[QdDoc::ConnectToDevice] Create a new m_pLink (Commhub CommChannel-Modbus)");
        m_pLink.reset(new CommChannel("Modbus"));
    }
    CView* view = GetFirstView();
    m_pLink->SetClientWnd(view ? view->Handle() : nullptr);
    if (m_pLink->Connect(addresses, AppMainWidget(), FALSE) == CS_CONNECTED) return TRUE;
    m_pLink.reset();
    return FALSE;
}

void QdDoc::DisconnectFromDevice(BOOL warn) {
    if (!m_pLink) return;
    DisconnectFromDevice2();
    UpdateAllViews(nullptr);
    if (warn) WarningBox(14084, 14085);
}

BOOL QdDoc::GetProductRevInfoFileName(std::string&) { return FALSE; }

// For example, "C:\jobs\ax.prj" followed by a zero and leftover bytes is first cut at the zero and
// then after the last backslash, giving "ax.prj". The colon counts as a separator too, so
// "C:ax.prj" gives the same.
std::string QdDoc::SafeFileName(const std::string& stored) {
    // A fixed-width text field ends at its first zero.
    std::string text = stored.substr(0, stored.find('\0'));
    const size_t cut = text.find_last_of("/\\:");
    if (cut != std::string::npos) text.erase(0, cut + 1);
    QString name;
    // The line and paragraph separators are named one by one because Unicode does not class them
    // as control characters.
    for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            name += c;
    // Trimming comes after the control characters are gone, so blanks that stood behind one are
    // removed too, and before the folder test, so " .. " is also refused.
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
    return name.toUtf8().toStdString();
}
BOOL QdDoc::GetProductRevInfoFilePath(std::string&) { return FALSE; }
// A document kind that overrides none of these runs nothing: BatchTest answers TRUE at once and
// IsBatchTestBusy never holds the runner back.
BOOL QdDoc::BatchTest(int, BOOL, BOOL, int) { return TRUE; }
void QdDoc::SetBatchTestRunning(BOOL) {}
void QdDoc::LoadArrayBatchTestSets(CStringArray&) {}
void QdDoc::BatchTestDownLoad() {}
void QdDoc::BatchTestIsConnected() {}
void QdDoc::GetBatchTestParameter(std::string) {}
void QdDoc::BatchTestRecreate(std::string) {}
BOOL QdDoc::IsBatchTestBusy() { return FALSE; }
void QdDoc::OnConvert() {}

DWORD QdDoc::GetMaxAddress() const { return m_pLink ? m_pLink->GetMaxAddress() : 0; }

std::string QdDoc::GetProtocolType() const { return m_pLink ? m_pLink->GetType() : std::string(); }

void QdDoc::QueryForAttachedDevs(CDWordArray& out) const {
    if (m_pLink) m_pLink->QueryForAttachedDevs(out);
}

BOOL QdDoc::GetDeviceInfo(UINT address, DevInfo& out) const { return m_pLink ? m_pLink->GetDeviceInfo(address, out) : FALSE; }

BOOL QdDoc::GetDeviceOption1ID(UINT address, WORD& out) const {
    return m_pLink ? m_pLink->GetDeviceOption1ID(address, out) : FALSE;
}

CView* QdDoc::GetFirstView() const { return GetViews().empty() ? nullptr : GetViews().front(); }

BOOL QdDoc::IsBroadcasting(const CDWordArray& addresses) const {
    return std::find(addresses.begin(), addresses.end(), 0u) != addresses.end() ? TRUE : FALSE;
}

BOOL QdDoc::IsSingleAddress(const CDWordArray& addresses) const {
    return addresses.size() == 1 && addresses[0] != 0 ? TRUE : FALSE;
}

// Works without a link: a temporary channel is configured and destroyed on return, and m_pLink
// stays null.
BOOL QdDoc::ConfigureDevice() {
    std::unique_ptr<CommChannel, LinkEnd> temporary;
    CommChannel* channel = m_pLink.get();
    if (!channel) {
        temporary.reset(new CommChannel("Modbus"));
        channel = temporary.get();
    }
    return channel->Configure(AppMainWidget()) == 1 ? TRUE : FALSE;
}

// Without a 0 in the list, each address must be attached, and the first that is not ends the check
// with one message and a disconnect. With a 0, one attached device is enough. An unlinked document
// has no attached devices and a highest address of 0, so its first address gets message 14130.
BOOL QdDoc::ValidateDevice(const CDWordArray& addresses) {
    CDWordArray attached;
    QueryForAttachedDevs(attached);
    if (!IsBroadcasting(addresses)) {
        for (DWORD a : addresses) {
            if (std::find(attached.begin(), attached.end(), a) != attached.end()) continue;
            if (m_pLink && m_pLink->IsValidAddress(a))
                WarningBox(FormatMessageId(14078, std::to_string(a)).c_str(), 14078, 14079);
            else
                WarningBox(FormatMessageId(14130, std::to_string(a), std::to_string(GetMaxAddress())).c_str(), 14130, 14131);
            DisconnectFromDevice(FALSE);
            return FALSE;
        }
    } else if (attached.empty()) {
        WarningBox(FormatMessageId(14158, GetAxisName(), LoadMessageString(14307)).c_str(), 14158, 14159);
        return FALSE;
    }
    if (!IsCompatibleDevice()) {
        DisconnectFromDevice(FALSE);
        return FALSE;
    }
    // The link can still be missing here, since an empty address list passes the loop above
    // without one.
    if (m_pLink) {
        // From now on answers and disconnects reach the document through its proxy.
        m_pLink->SetClientWnd(m_pProxy ? m_pProxy->Handle() : nullptr);
        return TRUE;
    }
    WarningBox(FormatMessageId(14158, GetAxisName(), LoadMessageString(14307)).c_str(), 14158, 14159);
    DisconnectFromDevice(FALSE);
    return FALSE;
}

// Tells whether the attached devices among the addresses are all of one kind; a 0 stands for every
// attached device. Devices that give no information are skipped. On FALSE the outputs describe the
// first match. With no match the answer is TRUE, type is 0 and the two options are left as they
// were.
BOOL QdDoc::GetOnlineDriveType(const CDWordArray& addresses, UINT& type, WORD& option2, WORD& option3) {
    type = 0;
    bool matched = false;
    CDWordArray attached;
    QueryForAttachedDevs(attached);
    for (DWORD wanted : addresses) {
        for (DWORD a : attached) {
            if (wanted != 0 && wanted != a) continue;
            DevInfo d;
            if (!GetDeviceInfo(a, d)) continue;
            // Packs three numbers into one comparable value: subgroup 2, product 5 and option 3
            // give 131072 + 1280 + 3 = 132355, or 0x020503.
            const UINT kind = static_cast<UINT>(d.GetProductSubGroup()) * 65536u + static_cast<UINT>(d.GetProductID()) * 256u +
                              static_cast<UINT>(d.GetOption1ID());
            if (!matched) {
                matched = true;
                type = kind;
                option2 = d.GetOption2ID();
                option3 = d.GetOption3ID();
            } else if (kind != type) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

void QdDoc::DisconnectFromDevice2() {
    if (!m_pLink) return;
    // The client window is cleared before Disconnect, so that the document's own disconnect is not
    // reported back to it.
    m_pLink->SetClientWnd(nullptr);
    m_pLink->SetQuiet(TRUE);
    m_pLink->Disconnect();
    m_pLink.reset();
}

void QdDoc::CreateProxy() {
    if (m_pProxy) return;
    m_pProxy.reset(new QdDocProxy());
}

void QdDoc::DestroyProxy() {
    if (!m_pProxy) return;
    // A proxy that goes must not stay on the frame's heartbeat list.
    ProxyDisconnect();
    m_pProxy.reset();
}

void QdDoc::ProxyConnect(void*) {
    if (!m_pProxy) return;
    // The document is set before the proxy joins the list, because a tick that reaches a proxy
    // without one is lost.
    m_pProxy->SetDocument(this);
    if (CWinApp* app = CWinApp::Get(); app && app->GetMainHwnd())
        SendMessage(app->GetMainHwnd(), QdMsg::ADD_CLIENT(), 0, reinterpret_cast<LPARAM>(m_pProxy->Handle()));
}

// Only the heartbeat ends here. The proxy keeps its document and still forwards the channel's
// messages, and ProxyConnect can register it again.
void QdDoc::ProxyDisconnect() {
    if (!m_pProxy) return;
    if (CWinApp* app = CWinApp::Get(); app && app->GetMainHwnd())
        SendMessage(app->GetMainHwnd(), QdMsg::REMOVE_CLIENT(), 0, reinterpret_cast<LPARAM>(m_pProxy->Handle()));
}
