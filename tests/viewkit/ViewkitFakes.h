// Test peers of the soft controls: a publisher that keeps attributes,
// posts change messages to subscribed windows and may refuse, a units
// object with a selection list, a container and a notification sink that
// record what they are told.
#pragma once
#include "corelib/IDataPublisher.h"
#include "corelib/IUnitsObject.h"
#include "corelib/RegistryMessages.h"
#include "platform/gui/msgbox.h"
#include "tests/platform/qt_app.h"
#include "registry/AttributeIds.h"
#include "viewkit/CBaseUAppContainer.h"
#include "tests/corelib/FakeUnits.h"
#include "viewkit/INotification.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vkt {

// The program's shared documents folder in a home of the test's own, so that
// INI reads find their folder.
inline void TestHome() {
    // The static's initializer runs on the first call only, so later calls keep the same home
    // folder. App() calls this before it creates the QApplication, so Qt starts with these
    // variables already set.
    static const bool done = [] {
        // mkdtemp writes the chosen name over the six X's in place, so the template has to be a
        // writable array and not a string literal.
        char tmpl[] = "/tmp/viewkit_homeXXXXXX";
        std::string dir = mkdtemp(tmpl);
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (dir + "/Documents").c_str(), 1);
        std::filesystem::create_directories(dir + "/Documents/Coldmere/Caldris Pro");
        return true;
    }();
    (void)done;
}

inline QApplication& App() {
    TestHome();
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // rather than locals of the first call.
    static int argc = 1;
    static char name[] = "viewkit_tests";
    static char* argv[] = {name, nullptr};
    // Created on the first call and never deleted, so widgets and controls that are destroyed late
    // still find an application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A first member of fixtures that hold widgets.
struct AppInit {
    // Members are constructed in declaration order. Declared ahead of the widgets, this one makes
    // sure the QApplication exists before the first QWidget is built.
    AppInit() { App(); }
};

// Delivers queued window messages and Qt events until done() or the limit.
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        plat::PumpMessages();
        ProcessEventsOrSleep();
        // The time is checked after a round has been delivered, and done() is asked once more on
        // timeout, so a condition met by that last round still counts as success.
        if (t.elapsed() > limitMs) return done();
    }
    return true;
}
inline void Pump() {
    // A handler run in one round may post further messages, and the next round delivers them. A
    // chain longer than three steps may be left unfinished; PumpUntil waits for such cases.
    for (int i = 0; i < 3; ++i) {
        plat::PumpMessages();
        QCoreApplication::processEvents();
    }
}

// Clicks, button presses, releases and drops are kept in events as text in the order of the calls,
// for example "down 3002"; the other notifications leave no trace. The reference counting is
// constant, so the object's lifetime belongs to the test that declares it.
class FakeNotification : public INotification {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Expand(UINT, ULONG) override { return S_OK; }
    HRESULT Collapse(UINT, ULONG) override { return S_OK; }
    HRESULT BeginDrag(UINT, ULONG) override { return S_OK; }
    HRESULT LeftClick(UINT ctrl, ULONG item) override {
        events.push_back("click " + std::to_string(ctrl) + " " + std::to_string(item));
        return S_OK;
    }
    HRESULT LeftDblClk(UINT, ULONG) override { return S_OK; }
    HRESULT LeftButtonDown(UINT ctrl, ULONG) override {
        events.push_back("down " + std::to_string(ctrl));
        return S_OK;
    }
    HRESULT LeftButtonUp(UINT ctrl, ULONG) override {
        events.push_back("up " + std::to_string(ctrl));
        return S_OK;
    }
    HRESULT RightClick(UINT, ULONG) override { return S_OK; }
    HRESULT RightDblClk(UINT, ULONG) override { return S_OK; }
    HRESULT KeyPressed(UINT, ULONG, UINT, LONG) override { return S_OK; }
    HRESULT IsVectorMode() override { return 0; }
    HRESULT GetDragData(UINT, ULONG, int&) override { return E_FAIL; }
    HRESULT GetDragData(UINT, ULONG, std::string&) override { return E_FAIL; }
    HRESULT GetDragDataSize(UINT, ULONG, int&) override { return E_FAIL; }
    HRESULT GetDragDataType(UINT, ULONG, int&) override { return E_FAIL; }
    // Only the answer to the test drag depends on acceptDrag. DropDrag records and accepts a drop
    // whatever this flag says.
    HRESULT TestDrag(ULONG, UINT, const QMimeData*) override { return acceptDrag ? S_OK : E_FAIL; }
    HRESULT DropDrag(ULONG, UINT, const QMimeData*) override {
        events.push_back("drop");
        return S_OK;
    }
    HRESULT TreeChanged(UINT, ULONG) override { return S_OK; }
    HRESULT NodeChanged(UINT, ULONG, UINT, std::string&) override { return S_OK; }
    std::vector<std::string> events;
    bool acceptDrag = true;
};

// A parameter: attributes by id. SetAttribute of the value checks the
// range (ATTR_Min/ATTR_Max) like the registry does, then notifies.
class FakePublisher final : public IDataPublisher {
public:
    FakePublisher() = default;
    // Sets up what a readable parameter needs, but no ATTR_Min or ATTR_Max, so writes are
    // unlimited until a test adds them. The default constructor leaves attrs empty, and then every
    // read fails.
    FakePublisher(long type, const TqlVariant& value, int decimals = 0) {
        attrs[ATTR_AtomicDataType] = TqlVariant(type);
        attrs[ATTR_cvxValue] = value;
        attrs[ATTR_LSBDigits] = TqlVariant(static_cast<long>(decimals));
        attrs[ATTR_HelpString] = TqlVariant("Help text");
        attrs[ATTR_HelpId] = TqlVariant(0x1234L);
    }
    // INotification is the one interface given out, and only after a test has set the pointer.
    // With none set, the control meets a data source that has nobody to report to.
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (iid == IID_INotification && notification) {
            *out = notification;
            return S_OK;
        }
        *out = nullptr;
        return E_FAIL;
    }
    ULONG AddRef() override { return 1; }
    // Counts the calls and deletes nothing, as the publisher is owned by the test.
    ULONG Release() override { return ++releases; }
    HRESULT GetAttribute(HWND, AttributeIdEnum a, TqlVariant& v) override { return Get(a, v); }
    HRESULT GetAttribute(IDataSubscriber*, AttributeIdEnum a, TqlVariant& v) override { return Get(a, v); }
    // The write is logged before any check, so writes also holds refused values. With ATTR_Max at
    // 10, writing 12 adds an entry, returns E_FAIL, leaves attrs as it was and posts nothing.
    HRESULT SetAttribute(HWND origin, AttributeIdEnum a, TqlVariant& v) override {
        writes.push_back({a, v});
        if (refuseSet) return E_FAIL;
        // Texts and byte arrays skip the range check because it compares numbers. A limit that
        // cannot be read leaves its side of the range open.
        if (a == ATTR_cvxValue && v.vt != VT_BSTR && v.vt != VT_TQLBYTEARRAY) {
            double x = static_cast<double>(v);
            TqlVariant lo, hi;
            if (SUCCEEDED(Get(ATTR_Min, lo)) && x < static_cast<double>(lo)) return E_FAIL;
            if (SUCCEEDED(Get(ATTR_Max, hi)) && x > static_cast<double>(hi)) return E_FAIL;
        }
        if (a == ATTR_cvxValue && corrects) {
            attrs[a] = corrects(v);
            Notify(a, origin);
            return S_OK;
        }
        if (v.vt == VT_TQLBYTEARRAY) {
            // The registry copies a borrowed array into its own storage.
            TqlVariant copy;
            copy = *static_cast<CByteArray*>(v);
            attrs[a] = copy;
        } else {
            attrs[a] = v;
        }
        // The window that wrote the value is left out, so a control gets no message about its own
        // change.
        Notify(a, origin);
        return S_OK;
    }
    // There is no window to leave out here, so the null origin lets the change reach the writer's
    // own window too if it subscribed.
    HRESULT SetAttribute(IDataSubscriber*, AttributeIdEnum a, TqlVariant& v) override { return SetAttribute(HWND{}, a, v); }
    // A publisher that holds a value written to it otherwise (a page that
    // corrects it): what it keeps of the value written.
    std::function<TqlVariant(const TqlVariant&)> corrects;
    // Subscribing twice adds two entries, and each needs its own Unsubscribe. The poll rate is
    // kept per attribute, so the last subscriber's rate replaces earlier ones.
    HRESULT Subscribe(HWND w, AttributeIdEnum a, int poll, ULONG) override {
        if (refuseSubscribe.count(a)) return E_FAIL;
        subs.push_back({w, a});
        polls[a] = poll;
        return S_OK;
    }
    HRESULT Subscribe(IDataSubscriber*, AttributeIdEnum, int, ULONG) override { return E_NOTIMPL; }
    // Removes the first matching entry and returns at once, so the erase cannot upset the loop.
    // Calls made after Close are counted in callsAfterClose, which lets a test prove that a
    // control stays quiet.
    HRESULT Unsubscribe(HWND w, AttributeIdEnum a) override {
        if (closed) ++callsAfterClose;
        for (size_t i = 0; i < subs.size(); ++i)
            if (subs[i].first == w && subs[i].second == a) {
                subs.erase(subs.begin() + static_cast<long>(i));
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT Unsubscribe(IDataSubscriber*, AttributeIdEnum) override { return E_FAIL; }
    HRESULT Reserved(void*& out) override {
        out = nullptr;
        return E_FAIL;
    }

    // A refused read wins over a stored value, and on failure v keeps what the caller put in it.
    HRESULT Get(UINT a, TqlVariant& v) {
        if (refuseRead.count(a)) return E_FAIL;
        auto it = attrs.find(a);
        if (it == attrs.end()) return E_FAIL;
        v = it->second;
        return S_OK;
    }
    // A change made elsewhere (the registry thread, another page).
    void Change(UINT a, const TqlVariant& v) {
        // Goes past the range check, refuseSet and the log of writes, so a test can set up a value
        // that SetAttribute would have refused.
        attrs[a] = v;
        Notify(a, nullptr);
    }
    // A subscription to attribute 0 hears of every change. The messages are posted, not sent, so a
    // control reacts only once the test has pumped them.
    void Notify(UINT a, HWND except) {
        for (auto& [w, sa] : subs)
            if (w != except && (sa == a || sa == 0)) ::PostMessage(w, CoRegistryAttributeChangedMsg(), a, 0);
    }
    // Posts the given id to each subscriber, even to those that asked for a different attribute.
    void NotifyAll(UINT attribute) {
        for (auto& [w, sa] : subs) ::PostMessage(w, CoRegistryAttributeChangedMsg(), attribute, 0);
    }
    // Closing lets go of every subscriber first, as the registry does, then
    // tells them; a subscriber asks nothing more of a closed publisher.
    void Close() {
        // The windows are copied because the list must be empty before they are told. A control
        // that answers the message with Unsubscribe then gets E_FAIL and is counted.
        auto copy = subs;
        subs.clear();
        closed = true;
        for (auto& [w, sa] : copy) ::PostMessage(w, CoRegistryCloseAttributeMsg(), 0, 0);
    }
    bool closed = false;
    int callsAfterClose = 0;
    bool Subscribed(HWND w, UINT a) const {
        for (auto& [sw, sa] : subs)
            if (sw == w && sa == a) return true;
        return false;
    }
    // The attribute holds a pointer to the units member, so a second call changes the list behind
    // a pointer that a control already has. The publisher must outlive such controls.
    void SetSelection(const std::vector<std::pair<int, std::string>>& pairs) {
        units.pairs = pairs;
        TqlVariant v;
        v = static_cast<IUnknown*>(&units);
        attrs[ATTR_cvxUnitsObject] = v;
    }
    // Refused writes are counted as well, since SetAttribute logs before it decides.
    size_t ValueWrites() const {
        size_t n = 0;
        for (auto& w : writes) n += w.first == ATTR_cvxValue;
        return n;
    }

    // Members are destroyed in reverse order, so the variants in attrs go while the object they
    // point to still exists.
    FakeUnits units;  // before the attributes that hold it
    std::map<UINT, TqlVariant> attrs;
    std::vector<std::pair<HWND, UINT>> subs;
    std::map<UINT, int> polls;
    std::vector<std::pair<UINT, TqlVariant>> writes;
    std::set<UINT> refuseSubscribe;
    std::set<UINT> refuseRead;
    bool refuseSet = false;
    int releases = 0;
    INotification* notification = nullptr;
};

class RecordingContainer : public CBaseUAppContainer {
public:
    HRESULT SetSize(UINT id, RECT& r) override {
        calls.push_back("SetSize " + std::to_string(id));
        // The size is kept before onSize runs. A callback that alters r changes what the control
        // gets back, while lastSize still shows what it asked for.
        lastSize = r;
        if (onSize) onSize(id, r);
        return S_OK;
    }
    HRESULT SupportControl(IViewkit* c) override {
        supported.push_back(c);
        if (onSupport) onSupport(c);
        return S_OK;
    }
    HRESULT UnsupportControl(IViewkit* c) override {
        unsupported.push_back(c);
        return S_OK;
    }
    HRESULT DialogLoaded(UINT id) override {
        calls.push_back("DialogLoaded " + std::to_string(id));
        return S_OK;
    }
    HRESULT DoTick(UINT id) override {
        ++ticks;
        if (onTick) onTick(id);
        return S_OK;
    }
    HRESULT OnCmdMsg(UINT id, int) override { return id == 7 ? S_OK : E_NOTIMPL; }
    HRESULT GetPageName(std::string& name) override {
        // An empty pageName stands for a page without a name: the call fails and the caller's
        // string is left alone.
        if (pageName.empty()) return E_FAIL;
        name = pageName;
        return S_OK;
    }
    std::vector<std::string> calls;
    std::string pageName;
    RECT lastSize{};
    std::vector<IViewkit*> supported, unsupported;
    std::function<void(IViewkit*)> onSupport;
    std::function<void(UINT, RECT&)> onSize;
    std::function<void(UINT)> onTick;
    int ticks = 0;
};

}  // namespace vkt
