/*
 * Drives the serial engines from one thread: the tick thread posts a message, the hidden window
 * turns it into ProcessTimer, and that lets each engine take its step. Channels obtain an engine
 * by protocol name through AddProtocol and give it back through DeleteProtocol; channels on the
 * same serial device share one engine, which ends when its use count is zero. Initiate must run
 * before AddProtocol, because it fills the list of protocol types. Changes to the engine list also
 * update the active port in the INI file.
 */
#include "commhub/CKernel.h"

#include "commhub/CDefaults.h"
#include "commhub/CommMessages.h"
#include "commhub/CommText.h"
#include "commhub/FlashProtocol.h"
#include "platform/ChildId.h"
#include "platform/folders.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

std::atomic<CKernel*> g_kernel{nullptr};

}  // namespace

// The hidden tick window: Qd_MM_TIMER runs one tick of the kernel.
class CKernel::CommWnd : public plat::Window {
public:
    explicit CommWnd(CKernel& kernel) : plat::Window("CommWnd"), m_kernel(kernel), m_id(GetChildID()) {}
    ~CommWnd() override { ReleaseChildID(m_id); }
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
        if (msg == Qd_MM_TIMER) m_kernel.ProcessTimer();
        return 0;
    }

private:
    CKernel& m_kernel;
    UINT m_id;
};

CKernel* CKernel::Get() { return g_kernel.load(); }

CKernel::CKernel(std::function<std::unique_ptr<Modbus>()> createModbus)
    : m_wnd(std::make_unique<CommWnd>(*this)), m_createModbus(std::move(createModbus)) {
    if (!m_createModbus) m_createModbus = [] { return std::unique_ptr<Modbus>(std::make_unique<FlashProtocol>()); };
    g_kernel = this;
    CDefaults defaults;
    // The option is read once, so for the packet log a changed setting takes effect with the next
    // kernel. Without a folder or file m_bLogOpen stays FALSE, and Trace then feeds the trace
    // window alone.
    if (defaults.GetTraceOption()) {
        // The packet log shows what travels on the line: it goes to the
        // user's own log folder, which nobody else can enter.
        const std::string folder = plat::PrivateLogFolder();
        m_logFd = folder.empty() ? -1 : plat::OpenPrivateLog(folder + "modbus.log", false);
        m_bLogOpen = m_logFd >= 0 ? TRUE : FALSE;
    }
    defaults.SetCommhubInt("ActivePort", -1);
}

// The order matters: the tick thread is joined before the window it posts to goes away, and
// g_kernel is cleared last because channels being destroyed still look the kernel up to
// deregister.
CKernel::~CKernel() {
    if (m_logFd >= 0) ::close(m_logFd);
    m_logFd = -1;
    m_bLogOpen = FALSE;
    m_types.clear();
    if (m_thread.joinable()) {
        m_stop.Set();
        m_thread.join();
    }
    EngineList engines;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        engines.swap(m_engines);
    }
    // Channels may still hold pointers to these engines. Their later DeleteProtocol calls find
    // nothing, since FindEngine compares addresses without following them.
    engines.clear();
    std::list<CommChannel*> channels;
    // Swapped out first because each DestroyWindow calls DeleteChannel, which would otherwise
    // erase from the list being walked.
    channels.swap(m_channels);
    for (CommChannel* channel : channels) channel->DestroyWindow();
    m_wnd.reset();
    CDefaults().SetCommhubInt("ActivePort", -1);
    g_kernel = nullptr;
}

HWND CKernel::GetTickWindow() const { return m_wnd ? m_wnd->Handle() : nullptr; }

BOOL CKernel::Initiate() {
    m_stop.Reset();
    if (!m_thread.joinable()) {
        // The handle is read on this thread, so the tick thread works with a plain value and does
        // not touch m_wnd.
        HWND target = m_wnd->Handle();
        m_thread = std::thread([this, target] {
            // Posted, never sent: a busy GUI thread only delays ticks. The
            // wait between ticks ends at once when the kernel stops.
            for (;;) {
                PostMessage(target, Qd_MM_TIMER, 0, 0);
                if (m_stop.Wait(10) == WAIT_OBJECT_0) return;
            }
        });
    }
    m_types.push_back(ProtocolType{"Modbus", m_createModbus});
    m_bInitiated = true;
    return TRUE;
}

void CKernel::StopTicks() { m_stop.Set(); }

void CKernel::ProcessTimer() {
    if (m_bBusy) return;
    // The flag also tells DeleteProtocol to leave engines in the list, which keeps the iterator
    // below valid when an engine's step releases its last user.
    m_bBusy = true;
    for (auto it = m_engines.begin(); it != m_engines.end();) {
        (*it)->ProcessTimer();
        if ((*it)->m_nUseCount == 0) {
            std::unique_ptr<Modbus> gone;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Moved out under the lock but destroyed after it, so the engine's destructor does
                // not run with m_lock held.
                gone = std::move(*it);
                it = m_engines.erase(it);
            }
            gone.reset();
            WriteActivePort();
        } else {
            ++it;
        }
    }
    m_bBusy = false;
}

void CKernel::AddChannel(CommChannel* channel) { m_channels.push_back(channel); }

void CKernel::DeleteChannel(CommChannel* channel) {
    auto it = std::find(m_channels.begin(), m_channels.end(), channel);
    if (it != m_channels.end()) m_channels.erase(it);
}

BOOL CKernel::IsValidChannel(const CommChannel* channel) const {
    return std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end();
}

BOOL CKernel::IsConflict(const AddressArray& addresses, BOOL exclusive) {
    // With connected exclusive channels on 3 and 5, asking for 3, 4 and 5 counts two conflicts and
    // lists "3, 5". An address held by two such channels is listed twice.
    int conflicts = 0;
    std::string list;
    for (CommChannel* channel : m_channels) {
        if (!channel->IsConnected2()) continue;
        for (DWORD address : addresses) {
            if (!channel->IsConflict(address, exclusive)) continue;
            ++conflicts;
            if (!list.empty()) list += ", ";
            list += std::to_string(address);
        }
    }
    if (conflicts == 0) return FALSE;
    UINT id = conflicts == 1 ? 14048 : 14120;
    WarningBox(FormatMessageId(id, list).c_str(), id, 14049);
    return TRUE;
}

BOOL CKernel::IsConflict(DWORD address) {
    for (CommChannel* channel : m_channels)
        if (channel->IsConnected2() && channel->IsConflict(address, FALSE)) return TRUE;
    return FALSE;
}

void CKernel::GetProtocolChoices(std::list<const ProtocolType*>& out) const {
    for (const auto& type : m_types) out.push_back(&type);
}

int CKernel::ConfigureProtocol(const std::string& name) {
    for (const auto& type : m_types) {
        if (type.m_strName != name) continue;
        // This engine serves just the dialog: it does not enter m_engines and is destroyed on
        // return.
        std::unique_ptr<Modbus> temporary = type.m_create();
        temporary->SetKernel(this);
        return temporary->Configure();
    }
    return 0;
}

CKernel::EngineList::iterator CKernel::FindEngine(const Modbus* engine) {
    return std::find_if(m_engines.begin(), m_engines.end(), [engine](const auto& e) { return e.get() == engine; });
}

Modbus* CKernel::AddProtocol(const std::string& name) {
    const ProtocolType* type = nullptr;
    for (const auto& t : m_types)
        if (t.m_strName == name) type = &t;
    if (!type) return nullptr;
    // An engine is made even if one already serves the port, because its serial device tells which
    // port is configured. When a match is found the new one is dropped on return, after the lock
    // is released.
    std::unique_ptr<Modbus> created = type->m_create();
    created->SetKernel(this);
    Modbus* engine = created.get();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& existing : m_engines) {
            if (existing->GetSerialDevice() == created->GetSerialDevice()) {
                ++existing->m_nUseCount;
                return existing.get();
            }
        }
        m_engines.push_back(std::move(created));
    }
    if (engine->Start()) {
        WriteActivePort();
        return engine;
    }
    DeleteProtocol(engine);
    return nullptr;
}

void CKernel::DeleteProtocol(Modbus* engine) {
    std::unique_ptr<Modbus> gone;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = FindEngine(engine);
        if (it != m_engines.end()) {
            if ((*it)->m_nUseCount > 0) --(*it)->m_nUseCount;
            // Within a tick the tick itself removes it, right after the engine's step.
            if ((*it)->m_nUseCount == 0 && !m_bBusy) {
                gone = std::move(*it);
                m_engines.erase(it);
            }
        }
    }
    gone.reset();
    // During a tick the released engine is still listed here; ProcessTimer writes the port again
    // once it is gone.
    WriteActivePort();
}

void CKernel::WriteActivePort() { CDefaults().SetCommhubInt("ActivePort", GetActiveComPort()); }

int16_t CKernel::GetActiveComPort() const {
    if (m_engines.empty()) return -1;
    return m_engines.front()->GetSerialDevice().GetPort();
}

void CKernel::Trace(const std::string& text) {
    if (m_bLogOpen) {
        // A line that cannot be logged is dropped: the log never stops the line.
        [[maybe_unused]] const ssize_t written = ::write(m_logFd, text.data(), text.size());
    }
    TraceDump(text);
}

void CKernel::TraceDump(const std::string& text) {
    // A text of 200 characters goes out in pieces of 90, 90 and 20; an empty text sends nothing.
    for (size_t i = 0; i < text.size(); i += 90)
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CKernel::_TqlTraceDumpCString] %s ", text.substr(i, 90).c_str());
}
