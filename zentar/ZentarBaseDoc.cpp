// ZentarBaseDoc: construction and destruction, communication set-up, new,
// open and close, the heartbeat, the slots' base bodies and the command map.
#include "zentar/ZentarBaseDoc.h"
#include "zentar/PollingSuspension.h"

#include "appframe/QdMessages.h"
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/TqlSplitterView.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "platform/winmsg.h"
#include "projmodel/CUApp.h"
#include "registry/IRegistryIO.h"
#include "registry/IStreamIO.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/BatchTestRun.h"
#include "zentar/cBaseStream.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

CALDX_IMPLEMENT_DYNAMIC(ZentarBaseDoc, QdDoc)

namespace {

// Atomic, so that no two callers draw the same number.
std::atomic<int> g_newFileNumber{1};

// The wait cursor for as long as the scope lasts (when a GUI runs).
struct WaitCursor {
    // The cast fails under a plain core application, which has no cursor. The result is kept
    // because override cursors form a stack: the destructor must pop just what the constructor
    // pushed.
    bool on = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    WaitCursor() {
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on) QApplication::restoreOverrideCursor();
    }
};

// Thrown and caught within OnNewDocument, to leave its steps from any depth.
struct NewDocumentFailed {};

}  // namespace

// fetch_add returns the value before the step: the first call gives 1, the next 2. OnNewDocument
// calls it only after the registry exists, so a failed attempt uses up no number.
int ZentarBaseDoc::NextNewFileNumber() { return g_newFileNumber.fetch_add(1); }

ZentarBaseDoc::ZentarBaseDoc() = default;

// Takes the document apart from its users inward: the test run, the queued closes (through
// m_alive), the watch windows, polling, the stream and last the stream object. The embedded
// m_registry is a member and is destroyed only after this body, so these steps can still call it.
ZentarBaseDoc::~ZentarBaseDoc() {
    // A test run gives back what it forced on the device while the registry
    // and the stream still work.
    m_batchRun.reset();
    *m_alive = false;
    // They hold the registry's interfaces.
    CloseWatchWindows();
    // Polling is held off before the wait, so that it does not keep giving the stream new work.
    // After a failed open or new document m_pRegistry is null and both steps are skipped.
    if (m_pRegistry) {
        m_pRegistry->SuspendPolling(1, "Destroy");
        if (m_pStream) _WaitForIdleStream(nullptr);
    }
    m_registry.SetStreamError("Destroy", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (m_pStream) m_pStream->CloseStream();
    // Must come before the delete: it takes the stream's I/O part out of the registry, which would
    // otherwise hold a pointer into a deleted stream.
    _CleanUpCom();
    delete m_pStream;
    m_pStream = nullptr;
}

// ---------------------------------------------------------------------------
// Communication set-up

BOOL ZentarBaseDoc::_InitCom() {
    // The interface belongs to the embedded m_registry, so this document never deletes it. Success
    // needs both the I/O interface and a user application made by _CreateUApp.
    m_pRegistry = m_registry.GetRegistryInterface();
    void* io = nullptr;
    if (m_pRegistry->QueryInterface(IID_IRegistryIO, &io) == S_OK && io) {
        m_pRegistryIO = static_cast<IRegistryIO*>(io);
        _CreateUApp();
        if (m_pUApp) {
            m_pUApp->SetDeviceNetAvailable(m_deviceNetAvailable);
            m_pUApp->SetProfibusAvailable(m_profibusAvailable);
            return TRUE;
        }
    }
    // Both kinds of failure arrive here. The user is told and the pointers are cleared, so callers
    // need only return or throw.
    _HandleError(16810, 16811);
    return FALSE;
}

void ZentarBaseDoc::_HandleError(UINT firstId, UINT secondId) {
    // The two texts are not in the shared table; say what failed.
    std::string text = LoadMessageString(secondId);
    if (text.empty()) text = "Caldris could not create the parameter registry interface or the user application of this document.";
    // firstId only chooses the icon: 16810 gives the stop sign, any other value none. The text
    // comes from secondId.
    plat::MessageBox(text, {}, MB_OK | (firstId == 16810 ? MB_ICONSTOP : 0));
    _CleanUpCom();
}

// Can be called repeatedly, since each pointer is tested and then cleared. The user application
// goes first, while the registry pointers are still set. The stream object is left alone; the
// destructor deletes it.
void ZentarBaseDoc::_CleanUpCom() {
    if (m_pUApp) {
        m_pUApp->ShutDown();
        delete m_pUApp;
        m_pUApp = nullptr;
    }
    m_pRegistry = nullptr;
    if (m_pRegistryIO) {
        m_pStreamIO = nullptr;
        // The registry is told to drop the stream before its own pointer is lost, as nothing could
        // reach it afterwards.
        m_pRegistryIO->SetStreamIO(nullptr);
        m_pRegistryIO = nullptr;
    }
}

void ZentarBaseDoc::_WireStream() {
    // Does nothing while the family has made no stream or _InitCom has not run. Otherwise each
    // side gets the other's I/O part, and _CleanUpCom later takes the stream's part back from the
    // registry.
    if (!m_pStream || !m_pRegistryIO) return;
    m_pStream->m_pRegistryIO.store(m_pRegistryIO);
    m_pStreamIO = m_pStream->GetStreamIO();
    m_pRegistryIO->SetStreamIO(m_pStreamIO);
}

ICmp* ZentarBaseDoc::GetICmp() const { return m_pStream ? m_pStream->GetICmp() : nullptr; }

// ---------------------------------------------------------------------------
// New, open, close

BOOL ZentarBaseDoc::OnNewDocument() {
    // Every failure below throws to the handler at the end, so the wait cursor is restored and the
    // closing trace line is written on each path.
    WaitCursor cursor;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnNewDocument] - Starting New Document");
    IsTemplateDn();
    BOOL result = FALSE;
    try {
        if (!QdDoc::OnNewDocument()) {
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnNewDocument] error 1 creating new document");
            throw NewDocumentFailed{};
        }
        // _InitCom has already shown its message and cleaned up, so this only traces and leaves.
        if (!_InitCom()) {
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnNewDocument] error 2 creating communication modules");
            throw NewDocumentFailed{};
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnNewDocument] - Starting Registry Create");
        // Type, revisions and product id all derive from m_regType and m_driveType, so the family
        // must have set both before this call.
        const HRESULT hr = m_pRegistry->Create(m_regType, static_cast<RevEnum>(_GetRegistryInterfaceRev(m_regType)),
                                               _GetQuadrelInterfaceRev(m_regType), ::GetProductID(m_driveType));
        // A revision above the highest is built at the highest and reported
        // by the registry as a success code: the registry exists.
        if (FAILED(hr)) {
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnNewDocument] error Creating Registry");
            // Nothing may run on a registry that does not exist.
            _CleanUpCom();
            throw NewDocumentFailed{};
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnNewDocument] - Initialize Communication Objects");
        // Wired only after Create has succeeded, so that the stream is never joined to a registry
        // that was not built.
        _WireStream();
        m_pRegistry->SetTargetModified(0);
        m_pUApp->ClearModified();
        ProxyConnect();

        char name[64];
        // The format must hold exactly one integer conversion. The base format with number 3 gives
        // "AXIS_3.KOR3". A result over 63 characters is cut to fit. The same name then goes to the
        // document, the registry and the user application.
        std::snprintf(name, sizeof name, GetFileNameFormat().c_str(), NextNewFileNumber());
        SetPathName(name, FALSE);
        _SetUserFileName(name);
        m_pUApp->SetFilename(name);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnNewDocument] - Invoke all Calcualtion Objects");
        m_pRegistry->InvokeAllCalcs();
        // Cleared a second time because the calculations can change values and so set the marks
        // again.
        m_pRegistry->SetTargetModified(0);
        m_pUApp->ClearModified();
        m_pRegistry->SetNewFileRkPrograms();
        // Runs before the modified flag is cleared, so what a family sets up here does not make a
        // fresh project ask to be saved.
        _PostNew();
        SetModifiedFlag(FALSE);
        m_registry.ClearProjectChanged();
        result = TRUE;
    } catch (const NewDocumentFailed&) {
        result = FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnNewDocument] - New document Complete");
    return result;
}

void ZentarBaseDoc::_ReportValuesNotTaken(const std::string& path, const std::vector<std::string>& lines) {
    // At most 12 lines are listed, to keep the box on the screen. With 15 lines it names 12 and
    // adds "... and 3 more"; with exactly 12 there is no such line.
    constexpr size_t kNamed = 12;
    std::string text = "The project " + plat::PathText(path) + " holds " +
                       (lines.size() == 1 ? "a value" : "values") +
                       " outside the parameter's range, which it could not take:";
    for (size_t i = 0; i < lines.size() && i < kNamed; ++i) text += "\n" + lines[i];
    if (lines.size() > kNamed) text += "\n... and " + std::to_string(lines.size() - kNamed) + " more (the trace names them).";
    text += "\n\nThe project keeps the value shown after each; save it to keep them so.";
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
}

BOOL ZentarBaseDoc::OnOpenDocument(const char* path) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnOpenDocument] open Document");
    WaitCursor cursor;
    // The interfaces must exist before the file is read, since _OpenFile loads into the registry
    // they lead to. A failure here has already been reported and cleaned up.
    if (!_InitCom()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[ZentarBaseDoc::OnOpenDocument] Error could not initialize COM before serialize");
        return FALSE;
    }
    const BOOL result = _OpenFile(path);
    if (!result) {
        // A registry that was never loaded is left alone: no calculations,
        // no cleared marks; the framework discards the document.
        _CleanUpCom();
        return FALSE;
    }
    // A value outside its parameter's range is not taken: the parameter
    // keeps its default (or the nearest limit), and the user hears which.
    const std::vector<std::string> notTaken = m_registry.TakeBackValuesOutOfRange();
    {
        // The calculations bring the opened values into step; the project
        // keeps the file's time of its last change.
        PollingSuspension settling(m_pRegistry, "ZentarBaseDoc::OnOpenDocument");
        m_pRegistry->InvokeAllCalcs();
    }
    // The marks are cleared after the calculations, whose changes do not count as the user's. The
    // modified flag is set separately below, since values that were not taken must still lead to a
    // save.
    m_pRegistry->SetTargetModified(0);
    if (m_pUApp) {
        m_pUApp->ClearModified();
        m_pUApp->SetFilename(path ? path : "");
    }
    // The project then differs from its file: closing it asks to save.
    SetModifiedFlag(notTaken.empty() ? FALSE : TRUE);
    if (!notTaken.empty()) _ReportValuesNotTaken(path ? path : "", notTaken);
    m_registry.ClearProjectChanged();
    // From now on File > Save has a file to write to. A new document leaves this FALSE and gets
    // the save dialog.
    m_bHasFile = TRUE;
    return TRUE;
}

// Asks but never vetoes: the result is TRUE for either answer. It must run while the drive is
// still connected, because Yes lifts the motion stop on it.
BOOL ZentarBaseDoc::_CanCloseOnMotionStop() {
    if (m_pUApp && m_pUApp->IsMotionStopped() == 1) {
        const int answer = plat::MessageBox(
            "The drive motion has been stopped by Caldris.  Do you want to enable motion before Caldris disconnects from the drive?",
            {}, MB_YESNO | MB_ICONWARNING);
        if (answer == IDYES) m_pUApp->SetMotionStopped(0);
    }
    return TRUE;
}

void ZentarBaseDoc::OnCloseDocument() {
    // The transfer flag is tested first, so _EndDeviceWaits is not called during a transfer and
    // cannot cancel the transfer's own reads.
    if (!m_transferring && _EndDeviceWaits()) {
        // A device command waits for its answer further up this thread's
        // stack: the registry and the stream must outlive it. Close once the
        // wait has ended.
        m_closeWhenIdle = TRUE;
        // Only queues another attempt. OnCloseDocument then runs again from the start and comes
        // back here for as long as a wait lasts.
        _CloseWhenRegistryIdle();
        return;
    }
    if (m_transferring) {
        // The transfer runs on this thread behind its progress window; the
        // document and its registry must outlive it.
        if (!m_closeAfterTransfer) {
            // Asked until the user says Yes. After No nothing has changed and the next close asks
            // again; after Yes further closes return silently.
            const int answer = plat::MessageBox(
                "A device operation of this document is still running.\n\n"
                "Do you want to cancel it? The document closes when the operation has ended.",
                {}, MB_YESNO | MB_ICONWARNING);
            if (answer == IDYES) {
                // The first flag is for the transfer to check between its steps. The second tells
                // the TransferScope destructor to queue the close.
                m_cancelTransfer = TRUE;
                m_closeAfterTransfer = TRUE;
            }
        }
        return;
    }
    // Order matters from here: the motion question needs the connection, and the views and watch
    // windows must let go of the registry before the framework closes the document.
    _CanCloseOnMotionStop();
    DisconnectFromDevice(FALSE);
    UpdateAllViews(nullptr, kHintRegistryChanging);
    CloseWatchWindows();
    // The qualified names call the framework's versions directly, past any override in a family.
    QdDoc::DisconnectFromDevice2();
    QdDoc::ProxyDisconnect();
    QdDoc::OnCloseDocument();
}

// The earlier state of the flag decides ownership. A scope opened while another is active gets
// m_acquired false and changes nothing. An acquired one also drops a cancel request left from
// before.
ZentarBaseDoc::TransferScope::TransferScope(ZentarBaseDoc& doc) : m_doc(doc), m_acquired(!doc.m_transferring) {
    if (m_acquired) {
        doc.m_transferring = TRUE;
        doc.m_cancelTransfer = FALSE;
    }
}

ZentarBaseDoc::TransferScope::~TransferScope() {
    // A refused scope must not clear the flag of the transfer that is really running.
    if (!m_acquired) return;
    m_doc.m_transferring = FALSE;
    m_doc.m_cancelTransfer = FALSE;
    // The transfer flag is already down here, so the queued close does not take the document for
    // busy.
    if (m_doc.m_closeAfterTransfer) m_doc._CloseWhenTransferEnds();
}

bool ZentarBaseDoc::_EndDeviceWaits() {
    const bool reading = m_pStream && m_pStream->IsReadWaiting();
    // Cancelling only ends the wait; the reader is still on the stack until it returns. The result
    // is therefore true even after a cancel. A wait in the registry is not cancelled, just
    // reported.
    if (reading) m_pStream->CancelReads();
    return reading || m_registry.IsWaiting();
}

void ZentarBaseDoc::_CloseWhenRegistryIdle() {
    std::weak_ptr<bool> alive = m_alive;
    // The timer's context is the application, so Qt does not drop the call when the document dies.
    // The weak pointer does that job: the call does nothing once the flag is gone or false. With a
    // long wait this repeats about every 100 ms.
    QTimer::singleShot(100, QCoreApplication::instance(), [this, alive] {
        auto a = alive.lock();
        if (!a || !*a) return;
        m_closeWhenIdle = FALSE;  // set again while the wait goes on
        OnCloseDocument();
    });
}

void ZentarBaseDoc::_CloseWindowWhenRegistryIdle() {
    std::weak_ptr<bool> alive = m_alive;
    // Goes through OnFileClose rather than OnCloseDocument, so that a modified project is asked
    // about again.
    QTimer::singleShot(100, QCoreApplication::instance(), [this, alive] {
        auto a = alive.lock();
        if (a && *a) OnFileClose();
    });
}

void ZentarBaseDoc::_CloseWhenTransferEnds() {
    // The transfer's caller is still on the stack inside this document:
    // close from the event loop, once it has returned.
    std::weak_ptr<bool> alive = m_alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            auto a = alive.lock();
            // The life check comes first, as m_transferring may be read only in a living document.
            // If a new transfer has begun meanwhile, m_closeAfterTransfer stays set and that
            // transfer's scope queues the close again.
            if (!a || !*a || m_transferring) return;
            m_closeAfterTransfer = FALSE;
            OnCloseDocument();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Heartbeat and resources

BOOL ZentarBaseDoc::IsConnected() {
    // The stream and its transport may each be missing; either counts as not connected.
    return m_pStream && m_pStream->m_pTransport && m_pStream->m_pTransport->IsConnected() ? TRUE : FALSE;
}

int ZentarBaseDoc::HeldComPort() const {
    return m_pStream && m_pStream->m_pTransport ? m_pStream->m_pTransport->GetConnectedComPort() : 0;
}

LRESULT ZentarBaseDoc::OnSysTimer(WPARAM wParam, LPARAM lParam) {
    // Nothing runs on a registry that this document never created or loaded.
    if (!m_pRegistry) return 0;
    // Offline, only a pending request to go offline is looked at. Online, the registry gets its
    // beat, except while a connection is being made. A negative answer from it takes the document
    // offline.
    if (!IsConnected()) {
        m_pRegistry->CheckForGoOffineRequest();
    } else if (!m_connecting) {
        if (m_pRegistry->OnSysTimer(static_cast<UINT>(wParam), static_cast<LONG>(lParam)) < 0) DisconnectFromDevice(FALSE);
    }
    // Runs on every beat, online or not, so that a disconnect begun earlier or just above gets its
    // second phase. The pointers are tested anew because the disconnect may have changed them.
    if (m_pStream && m_pStream->m_pTransport) m_pStream->m_pTransport->DisconnectPhase2();
    // Any answer but S_FALSE counts as modified, an error code included. The flag is only ever
    // raised here; saving or opening clears it.
    if (m_pRegistry && (m_pRegistry->IsTargetModified() != S_FALSE || (m_pUApp && m_pUApp->IsModified())))
        SetModifiedFlag(TRUE);
    return 0;
}

UINT ZentarBaseDoc::TemplateIdOfRegistryType(int type) {
    // Indexed by registry type, with slot 0 unused. A table is needed because the ids do not
    // follow the types: type 2 gives 3301 but type 3 gives 3296.
    static const UINT kTemplateOfType[23] = {0,    3290, 3301, 3296, 3297, 3298, 3299, 3303, 3305, 3306, 3314, 3315,
                                             3316, 3318, 3319, 3320, 3321, 3322, 3323, 3324, 3325, 3326, 3327};
    // The range test guards the index: type 22 gives 3327, while 0, 23 and negative values give 0.
    return type >= 1 && type <= 22 ? kTemplateOfType[type] : 0;
}

bool ZentarBaseDoc::IsModuleToolbarType(int type) {
    // Within 1 to 22 this leaves out 10 to 15, 18 and 19.
    return (type >= 1 && type <= 9) || type == 16 || type == 17 || (type >= 20 && type <= 22);
}

void ZentarBaseDoc::UpdateDocumentResources() {
    if (!m_pRegistry) return;
    RegTypeEnum type = REG_INVALID;
    // Asks the registry rather than m_regType. If the type is unknown or has no template, nothing
    // is posted and the toolbar stays as it is.
    if (m_pRegistry->GetCurrentRegistryType(type) != S_OK) return;
    const UINT id = TemplateIdOfRegistryType(type);
    if (id == 0) return;
    CWinApp* app = CWinApp::Get();
    // Needs a main window to post to. The message is posted, not sent, so the toolbar changes
    // later from the message loop and not inside this call.
    if (!app || !app->GetMainHwnd()) return;
    ::PostMessage(app->GetMainHwnd(), QdMsg::CHANGE_TOOLBAR(), id, 0);
}

void ZentarBaseDoc::GetHelpFileName(std::string& name) {
    // With a registry the name is left to it; the general text serves a document without one.
    if (m_pRegistry) {
        m_pRegistry->SetHelpFile(name);
        return;
    }
    name = LoadMessageString(14438);
}

// Null when the document has no view yet or its first view is of another kind, so callers must
// test it.
TqlSplitterView* ZentarBaseDoc::GetMainDocWnd() { return dynamic_cast<TqlSplitterView*>(GetFirstView()); }

void ZentarBaseDoc::SetTitle(const std::string& title) { QdDoc::SetTitle(title); }

// ---------------------------------------------------------------------------
// Base bodies of the slots the families replace

LRESULT ZentarBaseDoc::OnResponse(MsgItem*) { return 0; }
// Leaves the caller's revision untouched and answers FALSE.
BOOL ZentarBaseDoc::GetDeviceRevision(WORD*) { return 0; }
// Falls back to a fixed word when the message table has no text, so the name is never empty.
std::string ZentarBaseDoc::GetAxisName() {
    std::string s = LoadMessageString(14314);
    return s.empty() ? "Unassigned" : s;
}
BOOL ZentarBaseDoc::IsSupportedDev(const DevInfo&) { return 0; }
void ZentarBaseDoc::UpdateControls() {}
void ZentarBaseDoc::SetBatchTestRunning(BOOL running) { m_batchTestRunning = running; }
WORD ZentarBaseDoc::GetOption1ID() { return 0; }
WORD ZentarBaseDoc::GetOption1IDAlternative() { return 0; }
WORD ZentarBaseDoc::GetMatchingOption1ID(WORD) { return 0; }
void ZentarBaseDoc::OnSecureDownload() {}
BOOL ZentarBaseDoc::TestOption1ID(WORD) { return 0; }
// A replacement must keep one integer conversion, because OnNewDocument passes this to snprintf
// with the file number.
std::string ZentarBaseDoc::GetFileNameFormat() { return "AXIS_%i.KOR3"; }
int ZentarBaseDoc::SetDriveOperatingMode(StatusWnd*, UINT) { return 0; }
void ZentarBaseDoc::SecureDownload(std::string) {}
std::string ZentarBaseDoc::GetModuleName() { return "Kor?"; }
// Both arguments are ignored; a family with several registry types must replace this.
RegTypeEnum ZentarBaseDoc::GetRegistryType(WORD, WORD) { return REG_KOR3; }
BOOL ZentarBaseDoc::_IsEthernetAvailableInRegistry() { return 0; }
int ZentarBaseDoc::DoMemorize(StatusWnd*) { return 0; }
BOOL ZentarBaseDoc::IsTemplateDn() { return 0; }
BOOL ZentarBaseDoc::IsTemplatePb() { return 0; }
BOOL ZentarBaseDoc::IsTemplateEip() { return 0; }
void ZentarBaseDoc::_GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>*) {}
// The hook of OnNewDocument for a family's own starting values.
void ZentarBaseDoc::_PostNew() {}
// With this body _InitCom fails and no document can be created or opened, so a family must supply
// its own application.
void ZentarBaseDoc::_CreateUApp() { m_pUApp = nullptr; }

// ---------------------------------------------------------------------------
// Command map

BOOL ZentarBaseDoc::OnCmdMsg(UINT id, CCmdUI* ui) {
    // In each case a given ui only sets the menu item's state and no ui runs the command. The
    // conditions stand in the update branch alone, so one that must also hold when the command
    // runs belongs in its handler.
    switch (id) {
        case ID_GLOBAL_DOWNLOAD:
            // Not while another device operation of the project runs.
            if (ui) ui->Enable(!m_transferring);
            else OnDownload();
            return TRUE;
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS:
        // Close stays available even then, since OnCloseDocument itself deals with a running
        // transfer.
        case ID_FILE_CLOSE:
            // The project is not written under a running transfer, nor a
            // protected copy in secure mode.
            if (ui) ui->Enable(id == ID_FILE_CLOSE || (!m_transferring && !m_secureMode));
            else if (id == ID_FILE_SAVE) OnFileSave();
            else if (id == ID_FILE_SAVE_AS) OnFileSaveAs();
            else OnFileClose();
            return TRUE;
        case ID_TOOLS_WATCHDRIVEPARAMETERS:
            if (ui) ui->Enable(OnUpdateToolsWatchdriveparameters());
            else OnToolsWatchdriveparameters();
            return TRUE;
        case ID_TOOLS_WATCH_RKMENU:
            if (ui) ui->Enable(OnUpdateToolsWatchRkMenu());
            else OnToolsWatchRkMenu();
            return TRUE;
        // These three only clear the pointer to a watch window. They have no menu state, so an
        // update query is answered as unhandled.
        case ID_UNHOOK_WATCH:
            if (!ui) OnUnhookWatch();
            return ui ? FALSE : TRUE;
        case ID_UNHOOK_WATCH_DLG:
            if (!ui) OnUnhookWatchDlg();
            return ui ? FALSE : TRUE;
        case ID_UNHOOK_RKMENU_WATCH_DLG:
            if (!ui) OnUnhookRkMenuWatchDlg();
            return ui ? FALSE : TRUE;
        case ID_SECURE_DOWNLOAD:
            if (ui) ui->Enable(TRUE);
            else OnSecureDownload();
            return TRUE;
        case ID_CONVERT:
            if (ui) ui->Enable(CanConvert());
            else OnConvert();
            return TRUE;
        case ID_UPDATE_KOR3:
            // Compared with S_OK because S_FALSE, the "no" answer, is also a success code.
            if (ui) ui->Enable(IsConnected() && m_pRegistry && m_pRegistry->IsUpdateToRamPending() == S_OK);
            else OnUpdateKor3();
            return TRUE;
        case ID_UPDATE_FROM_NVM:
            if (ui) ui->Enable(IsConnected());
            else OnUpdateFromNvm();
            return TRUE;
        case ID_RECONNECT:
            // Needs a known path: state 0 means none is set, 1 serial and 2 TCP.
            if (ui) ui->Enable(!IsConnected() && m_pathState != 0);
            else OnReconnect();
            return TRUE;
        case ID_GLOBAL_DISCONNECT:
            // Held back during a transfer, which needs the line.
            if (ui) ui->Enable(!m_transferring && IsConnected());
            else OnDisconnect();
            return TRUE;
        case ID_DEVICE_UPLOADDRIVE:
            // Offered only offline.
            if (ui) ui->Enable(!IsConnected());
            else OnUpload();
            return TRUE;
        // Shown greyed by the document. When run it is reported as unhandled, so the caller may
        // look elsewhere for a handler.
        case ID_GLOBAL_DEVICE_UPLOAD:
            if (ui) ui->Enable(FALSE);
            return ui ? TRUE : FALSE;
        case ID_DEVICE_REBOOT:
            if (ui) ui->Enable(IsConnected());
            else OnDeviceReboot();
            return TRUE;
        case ID_DEVICE_CHANGEADDRESS:
            if (ui) ui->Enable(IsConnected());
            else OnDeviceChangeaddress();
            return TRUE;
        case ID_DEVICE_CHANGEBAUDRATE:
            if (ui) ui->Enable(IsConnected());
            else OnDeviceChangebaudrate();
            return TRUE;
        case ID_PATH_CHANGE:
            if (ui) {
                // The check mark shows that a path is set. The path can be changed only offline,
                // as the open stream is using it.
                ui->SetCheck(m_pathState != 0);
                ui->Enable(!IsConnected());
            } else {
                OnPathChange();
            }
            return TRUE;
        case ID_SCANNER:
            if (ui) ui->Enable(TRUE);
            else OnScanner();
            return TRUE;
        case ID_MENU_OPTIONS_PREFERENCES_KOR3:
            if (ui) ui->Enable(TRUE);
            else OnMenuOptionsPreferencesKor3();
            return TRUE;
        case ID_MENU_OPTIONS_GENERAL_KOR3:
            if (ui) ui->Enable(TRUE);
            else OnMenuOptionsGeneralKor3();
            return TRUE;
        default:
            return FALSE;
    }
}
