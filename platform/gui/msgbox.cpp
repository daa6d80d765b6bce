/*
 * Shows message boxes and lets other code answer or postpone them. MessageBox first offers a
 * purely informative box to the deferral hook, then Show tries the installed answerer, falls back
 * to stderr without a QApplication, moves to the GUI thread if needed and finally runs a
 * QMessageBox. PostMessageBox queues the same path for later. The answerer and the title are
 * shared between threads under g_lock.
 */
#include "platform/gui/msgbox.h"

#include "platform/eventloop.h"
#include "platform/gui/qtext.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace plat {

namespace {
std::mutex g_lock;
// Allocated once and never destroyed, so it stays usable while static objects are torn down at
// exit. Callers hold g_lock; the same goes for Title.
MessageBoxAnswerer& Answerer() {
    static auto* a = new MessageBoxAnswerer;
    return *a;
}
std::string& Title() {
    static auto* t = new std::string("Caldris");
    return *t;
}

struct ButtonSpec {
    QMessageBox::StandardButton qt;
    int answer;
};

// The low four bits select the button set. The list is never empty and its order matters: the
// first entry is the default answer, and Show presets by position.
std::vector<ButtonSpec> Buttons(UINT type) {
    using B = QMessageBox;
    switch (type & 0xF) {
        case MB_OKCANCEL: return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE: return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL: return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
        case MB_YESNO: return {{B::Yes, IDYES}, {B::No, IDNO}};
        case MB_RETRYCANCEL: return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
        default: return {{B::Ok, IDOK}};
    }
}
}  // namespace

// Hands back the previous answerer so that the caller can restore it; an empty one brings the real
// boxes back.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    std::lock_guard<std::mutex> lk(g_lock);
    MessageBoxAnswerer prev = std::move(Answerer());
    Answerer() = std::move(answerer);
    return prev;
}

bool HasMessageBoxAnswerer() {
    std::lock_guard<std::mutex> lk(g_lock);
    return static_cast<bool>(Answerer());
}

void SetApplicationTitle(const std::string& title) {
    std::lock_guard<std::mutex> lk(g_lock);
    Title() = title;
}

std::string ApplicationTitle() {
    std::lock_guard<std::mutex> lk(g_lock);
    return Title();
}

int DefaultAnswer(UINT type) { return Buttons(type).front().answer; }

namespace {
int Show(const MessageBoxRequest& request, QWidget* owner);
}

namespace {
// Atomic, so the hook can be swapped and read without g_lock.
std::atomic<MessageBoxDeferral> g_deferral{nullptr};
}

MessageBoxDeferral SetMessageBoxDeferral(MessageBoxDeferral deferral) { return g_deferral.exchange(deferral); }

int MessageBox(const MessageBoxRequest& request, QWidget* owner) {
    // A box that only tells (one button, nothing to choose) may wait until
    // the calling thread has let go of its locks: it is kept and shown then.
    const bool onlyTells = Buttons(request.type).size() == 1 && request.options.empty() && !request.option &&
                           !request.edit;
    // Returning IDOK before the box is seen loses nothing, because a one-button set has no other
    // answer.
    if (onlyTells)
        if (MessageBoxDeferral defer = g_deferral.load(); defer && defer(request)) return IDOK;
    EnteringEventLoop("a message box");
    return Show(request, owner);
}

namespace {

int Show(const MessageBoxRequest& request, QWidget* owner) {
    MessageBoxRequest r = request;
    if (r.caption.empty()) r.caption = ApplicationTitle();
    MessageBoxAnswerer answerer;
    {
        // The answerer is copied under the lock but called after its release: g_lock is not
        // recursive, and an answerer that asks for the title, say, would otherwise deadlock.
        std::lock_guard<std::mutex> lk(g_lock);
        answerer = Answerer();
    }
    if (answerer) return answerer(r);
    // A plain QCoreApplication cannot show widgets, so it is treated like having no application.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(r.caption).c_str(), Cp1252ToUtf8(r.text).c_str());
        return DefaultAnswer(r.type);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() != app->thread()) {
        // Widgets live on the GUI thread only: a box asked for by another
        // thread is shown there while the asking thread waits for the answer.
        int answer = DefaultAnswer(r.type);
        // The blocking call makes capturing by reference valid. The asking thread must not hold a
        // lock the GUI thread needs, or both wait forever. The owner is not passed on.
        QMetaObject::invokeMethod(
            app, [&] { answer = MessageBox(r, nullptr); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    QMessageBox box(owner);
    box.setWindowTitle(ToQString(r.caption));
    box.setText(ToQString(r.text));
    switch (r.type & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    std::vector<ButtonSpec> buttons = Buttons(r.type);
    for (const ButtonSpec& b : buttons) box.addButton(b.qt);
    // 0x100 (MB_DEFBUTTON2): the second button is the default.
    const size_t preset = (r.type & 0x100) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[preset].qt);
    int pressed = box.exec();
    for (const ButtonSpec& b : buttons)
        if (pressed == b.qt) return b.answer;
    // Closed without a button: Cancel when there is one, else the default.
    for (const ButtonSpec& b : buttons)
        if (b.answer == IDCANCEL) return IDCANCEL;
    return buttons.front().answer;
}

}  // namespace

int MessageBox(const std::string& text, const std::string& caption, UINT type, UINT helpId, QWidget* owner) {
    return MessageBox(MessageBoxRequest{text, caption, type, helpId}, owner);
}

void PostMessageBox(const MessageBoxRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Answered at once: no event loop runs, whatever the caller holds.
        Show(request, nullptr);
        return;
    }
    // The request is captured by value, because the caller has long returned when the GUI thread's
    // event loop runs this.
    QMetaObject::invokeMethod(
        app, [request] { MessageBox(request); }, Qt::QueuedConnection);
}

// A negative answer means the default of each box's own type: IDYES for MB_YESNO, IDABORT for
// MB_ABORTRETRYIGNORE. The answerer captures this, so the object must stay in place while
// installed.
ScopedMessageBoxAnswer::ScopedMessageBoxAnswer(int answer) : m_answer(answer) {
    m_previous = SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
        m_shown.push_back(r);
        return m_answer < 0 ? DefaultAnswer(r.type) : m_answer;
    });
}

// Puts back what was installed at construction, so nested scopes must end in reverse order.
ScopedMessageBoxAnswer::~ScopedMessageBoxAnswer() { SetMessageBoxAnswerer(std::move(m_previous)); }

}  // namespace plat
