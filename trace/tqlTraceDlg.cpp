/*
 * Collects trace texts from two sides and brings them to one place, Output, which adds them to the
 * list and to the log file. Posted texts come as registered messages through TraceWindow to OnMsg;
 * holders of the object call Msg or MsgWithFilter, which format on the calling thread. DoModeless
 * has to succeed before direct texts pass, and StartTrace or the Start/Stop button turns the
 * display on. The filter mask, the suspend count and the output switches are atomics, because
 * handlers change them while other threads trace.
 */
#include "trace/tqlTraceDlg.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/qtext.h"
#include "platform/resmodule.h"
#include "platform/folders.h"
#include "trace/TraceShared.h"
#include "trace/Utils.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// A null object answers false, so the caller needs no test of its own before asking.
bool OnGuiThreadOf(QObject* o) { return o && QThread::currentThread() == o->thread(); }

}  // namespace

// The window as the message layer sees it: found by caption, visible while
// the dialog is shown, receiving the three registered messages.
class TraceWindow : public plat::Window {
public:
    TraceWindow(tqlTraceDlg* owner, const std::string& title) : plat::Window(title, false), m_owner(owner) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // The ids come from function calls at run time, so they cannot be the case labels of a
        // switch.
        if (msg == tqlTraceDlg::MsgText()) return m_owner->OnMsg(w, l);
        if (msg == tqlTraceDlg::MsgFilter()) return m_owner->OnSetTqlTraceFilter(w, l);
        if (msg == tqlTraceDlg::MsgOn()) return m_owner->OnSetTqlTraceON(w, l);
        return 0;
    }

private:
    // Not owned. The owner holds this window and resets it in its destructor, so the pointer stays
    // good for the window's life.
    tqlTraceDlg* m_owner;
};

// Follows the dialog: visibility and caption to the message layer, size
// changes to the layout, F1 to help.
class TraceDialogWatcher : public QObject {
public:
    // The dialog is passed as parent, so the watcher dies with it. The TraceWindow has to outlive
    // the dialog, because hiding the dialog still calls SetVisible on it.
    TraceDialogWatcher(tqlTraceDlg* owner, TraceWindow* window, QObject* parent)
        : QObject(parent), m_owner(owner), m_window(window) {}
    bool eventFilter(QObject* o, QEvent* e) override;
    void Layout(QWidget* dlg);

private:
    tqlTraceDlg* m_owner;
    TraceWindow* m_window;
};

// The widgets are held by QPointer because Qt deletes them with the dialog, and the dialog with
// its parent; they then read as null instead of dangling.
struct tqlTraceDlg::Impl {
    QPointer<QWidget> parent;
    QPointer<QDialog> dlg;
    QPointer<QPushButton> startStop;
    QPointer<QPushButton> clear;
    QPointer<QListWidget> list;
    // Becomes 1 at the very end of DoModeless and is not taken back when the dialog closes.
    std::atomic<int> created{0};
    std::atomic<int> display{0};
    std::atomic<int> logToFile{0};
    std::mutex lock;  // formatting, list and file output of Msg and MsgWithFilter
    std::atomic<int> filterMask{0};
    // Number of "off" messages not yet answered by an "on"; posted and filtered texts pass while
    // it is 0.
    std::atomic<int> suspendCount{0};
    std::string logPath;
    std::unique_ptr<TraceWindow> window;
};

// Returning false lets the dialog handle the event as well; F1 alone is consumed here.
bool TraceDialogWatcher::eventFilter(QObject* o, QEvent* e) {
    auto* dlg = qobject_cast<QDialog*>(o);
    if (!dlg) return false;
    switch (e->type()) {
        case QEvent::Show: m_window->SetVisible(true); break;
        case QEvent::Hide: m_window->SetVisible(false); break;
        case QEvent::WindowTitleChange: m_window->SetTitle(plat::FromQString(dlg->windowTitle())); break;
        case QEvent::Resize: Layout(dlg); break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
                m_owner->OnCommandHelp();
                return true;
            }
            break;
        default: break;
    }
    return false;
}

// The buttons keep to the right edge; the list fills the rest with a margin.
void TraceDialogWatcher::Layout(QWidget* dlg) {
    QWidget* startStop = plat::FindControl(dlg, tqlTraceDlg::IDC_START_STOP);
    QWidget* clear = plat::FindControl(dlg, tqlTraceDlg::IDC_CLEAR);
    QWidget* list = plat::FindControl(dlg, tqlTraceDlg::IDC_TRACE_LIST);
    if (!startStop) return;
    int right = dlg->width();
    // With a dialog 400 wide and buttons 75 wide, w is 85: the buttons stand at x = 315 and the
    // list's last column is 400 - 85 - 10 - 1 = 304, which leaves 10 pixels between them.
    int w = startStop->width() + 10;
    for (QWidget* b : {startStop, clear})
        if (b) b->move(right - w, b->y());
    if (list) {
        QRect r = list->geometry();
        r.setRight(right - w - 10 - 1);
        r.setBottom(dlg->height() - 10 - 1);
        // In a very small dialog the right or bottom edge can fall before the left or top one;
        // normalized() swaps them back so that the size is not negative.
        list->setGeometry(r.normalized());
    }
}

tqlTraceDlg::tqlTraceDlg(QWidget* parent) : m(std::make_unique<Impl>()) {
    m->parent = parent;
    tracelib::SetCachedMask(-1);
    // The trace may show anything the program does: it goes to the user's
    // own log folder, which nobody else can enter.
    const std::string folder = plat::PrivateLogFolder();
    // The name is appended directly, so the folder text has to end in a separator. Without a
    // folder the path stays empty.
    if (!folder.empty()) m->logPath = folder + "Zentartemp.txt";
}

tqlTraceDlg::~tqlTraceDlg() {
    // The dialog goes first: its watcher reports the hiding to the window.
    if (m->dlg) delete m->dlg.data();
    // Read before the window is reset, because ReleasePending needs the handle afterwards to find
    // the texts still queued for it.
    HWND h = m->window ? m->window->Handle() : nullptr;
    m->window.reset();  // no more deliveries; texts still queued are freed below
    if (h) tracelib::ReleasePending(h);
}

BOOL tqlTraceDlg::DoModeless() {
    if (m->dlg) return TRUE;
    // A window needs the GUI application; without one nothing is created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
    plat::AddModuleToChain("Trace");
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("Trace");
    std::optional<plat::DialogTemplate> t = module ? module->LoadDialog(IDD) : std::nullopt;
    if (!t) return FALSE;
    // Windows of the GUI thread get their messages through the Qt event loop.
    if (QCoreApplication::instance() && OnGuiThreadOf(QCoreApplication::instance()))
        plat::InstallQtMessageDelivery();
    QDialog* dlg = plat::CreateDialogFromTemplate(*t, m->parent);
    m->dlg = dlg;
    m->startStop = qobject_cast<QPushButton*>(plat::FindControl(dlg, IDC_START_STOP));
    m->clear = qobject_cast<QPushButton*>(plat::FindControl(dlg, IDC_CLEAR));
    m->list = qobject_cast<QListWidget*>(plat::FindControl(dlg, IDC_TRACE_LIST));
    // One text line per item: equal heights keep adding and scrolling cheap
    // however long the list grows.
    if (m->list) m->list->setUniformItemSizes(true);
    // The lambdas hold a bare pointer to this object. That holds because the destructor deletes
    // the dialog, and the buttons with it, before anything else.
    if (m->startStop) QObject::connect(m->startStop, &QPushButton::clicked, [this] { OnStartStop(); });
    if (m->clear) QObject::connect(m->clear, &QPushButton::clicked, [this] { OnClear(); });
    m->window = std::make_unique<TraceWindow>(this, t->caption);
    auto* watcher = new TraceDialogWatcher(this, m->window.get(), dlg);
    // Installed before show(), so that the first Show event already marks the message window as
    // visible.
    dlg->installEventFilter(watcher);
    // Loads the mask from the window's own queue once it runs.
    PostMessage(m->window->Handle(), MsgFilter(), 0, 0);
    dlg->show();
    dlg->raise();
    // Opening with false empties the log of the last run. The descriptor is closed at once, since
    // Output opens the file anew for each line.
    if (const int fd = plat::OpenPrivateLog(m->logPath, false); fd >= 0) ::close(fd);
    m->created = 1;
    return TRUE;
}

BOOL tqlTraceDlg::DoModeless(const std::string& title) {
    if (m->dlg) return TRUE;
    if (!DoModeless()) return FALSE;
    m->dlg->setWindowTitle(plat::ToQString(title));
    // The title change already reaches the message window through the watcher; this call gives it
    // the caption's own bytes, without the way through QString.
    m->window->SetTitle(title);
    return TRUE;
}

// Output compares both values with 1, so other non-zero values count as off.
void tqlTraceDlg::StartTrace(int display, int logToFile) {
    m->display = display;
    m->logToFile = logToFile;
}

// The lock keeps a line's place in the list queue and in the file the same when several threads
// trace at once.
void tqlTraceDlg::Output(const std::string& text) {
    std::lock_guard<std::mutex> lk(m->lock);
    if (m->display == 1 && m->list) {
        // A copy of the guarded pointer goes into the lambda, which may run after the dialog is
        // gone and then finds null.
        QPointer<QListWidget> list = m->list;
        QString line = plat::ToQString(text);
        auto add = [list, line] {
            if (!list) return;
            list->addItem(line);
            list->scrollToItem(list->item(list->count() - 1), QAbstractItemView::PositionAtTop);
        };
        // Widgets may be touched on their own thread alone; from elsewhere the line is queued to
        // the list's thread and appears once its event loop runs.
        if (OnGuiThreadOf(list)) add();
        else QMetaObject::invokeMethod(list, add, Qt::QueuedConnection);
    }
    // Independent of the display switch: after Stop the list rests while the file still grows.
    if (m->logToFile == 1) {
        if (const int fd = plat::OpenPrivateLog(m->logPath, true); fd >= 0) {
            const std::string line = text + "\r\n";
            // A line that cannot be logged is dropped: the trace never stops the work it traces.
            [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
}

void tqlTraceDlg::Msg(const char* format, ...) {
    va_list a;
    va_start(a, format);
    FormatAndOutput(format, a);
    va_end(a);
}

void tqlTraceDlg::MsgWithFilter(TQLTraceFilter filter, const char* format, ...) {
    if (m->suspendCount >= 1) return;
    // Filter 0 passes whatever the mask is. Otherwise one common bit is enough: filter 4 passes
    // mask 6 (4 & 6 = 4) and is dropped by mask 3 (4 & 3 = 0).
    if (filter != 0 && (filter & m->filterMask) == 0) return;
    va_list a;
    va_start(a, format);
    FormatAndOutput(format, a);
    va_end(a);
}

void tqlTraceDlg::FormatAndOutput(const char* format, va_list args) {
    if (!m->created || !m->window) return;
    Output(tracelib::FormatText(format, args));
}

// The button's text names what the next click will do, so it changes together with the switch.
void tqlTraceDlg::OnStartStop() {
    if (m->display == 1) {
        m->display = 0;
        if (m->startStop) m->startStop->setText("&Start");
    } else {
        m->display = 1;
        if (m->startStop) m->startStop->setText("&Stop");
    }
}

void tqlTraceDlg::OnClear() {
    if (m->list) m->list->clear();
}

LRESULT tqlTraceDlg::OnMsg(WPARAM filter, LPARAM text) {
    auto* t = reinterpret_cast<std::string*>(text);
    if (t == nullptr) return 0;
    // The text was posted as a heap string that this handler now owns. It leaves the pending
    // record first, or ReleasePending in the destructor would free it a second time.
    if (m->window) tracelib::TakePending(m->window->Handle(), t);
    std::unique_ptr<std::string> owned(t);
    // A text of 500 bytes still passes, one of 501 is dropped; owned frees it on either way out.
    if (owned->size() > kMaxShownText) return 0;
    if (m->suspendCount <= 0 && (filter == 0 || (static_cast<int>(filter) & m->filterMask) != 0)) Output(*owned);
    return 0;
}

LRESULT tqlTraceDlg::OnSetTqlTraceFilter(WPARAM, LPARAM) {
    int mask = tracelib::ReadMaskFromIni();
    // The window's mask and the cached one are set from the same read, so both filter by the same
    // bits.
    m->filterMask = mask;
    tracelib::SetCachedMask(mask);
    return 0;
}

// Requests nest: after two "off" messages the count is 2, and it takes two "on" messages to
// resume. An "on" at 0 changes nothing, so it cannot be saved up against a later "off".
LRESULT tqlTraceDlg::OnSetTqlTraceON(WPARAM on, LPARAM) {
    if (on != 0) {
        if (m->suspendCount > 0) --m->suspendCount;
    } else {
        if (m->suspendCount < 0) m->suspendCount = 0;
        ++m->suspendCount;
    }
    return 0;
}

void tqlTraceDlg::OnCommandHelp() { SetHelpFileToString("Caldx.chm"); }

QDialog* tqlTraceDlg::Dialog() const { return m->dlg; }
HWND tqlTraceDlg::GetSafeHwnd() const { return m->window ? m->window->Handle() : nullptr; }
int tqlTraceDlg::IsCreated() const { return m->created; }
int tqlTraceDlg::IsDisplaying() const { return m->display; }
int tqlTraceDlg::IsLoggingToFile() const { return m->logToFile; }
int tqlTraceDlg::SuspendCount() const { return m->suspendCount; }
int tqlTraceDlg::WindowFilter() const { return m->filterMask; }
std::string tqlTraceDlg::LogPath() const { return m->logPath; }

// Reads the widget directly, so call it on the list's thread. Lines still queued from other
// threads are not in the result.
std::vector<std::string> tqlTraceDlg::Lines() const {
    std::vector<std::string> out;
    if (!m->list) return out;
    for (int i = 0; i < m->list->count(); ++i) out.push_back(plat::FromQString(m->list->item(i)->text()));
    return out;
}
