// The communications server: one per process. It owns the protocol types,
// the protocol engines (one per serial port, shared by every channel on that
// port, with a use count), the hidden tick window "CommWnd", the tick thread
// that posts Qd_MM_TIMER to it every 10 ms, and the packet log "modbus.log".
// All protocol work runs on the thread that created the kernel (the GUI
// thread), one engine step per tick; the tick thread only posts.
#pragma once
#include "commhub/CommChannel.h"
#include "platform/event.h"
#include "platform/winmsg.h"

#include <atomic>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Modbus;
class QWidget;

// A protocol the server offers: its name and the engine class that serves it.
struct ProtocolType {
    std::string m_strName;
    std::function<std::unique_ptr<Modbus>()> m_create;
};

class CKernel {
public:
    // createModbus makes the engine of the protocol "Modbus" (by default a
    // FlashProtocol with its standard settings).
    explicit CKernel(std::function<std::unique_ptr<Modbus>()> createModbus = {});
    ~CKernel();
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    // The process-wide kernel (null when none exists).
    static CKernel* Get();

    // Starts the tick thread and registers the protocol "Modbus".
    BOOL Initiate();
    // Tells the tick thread to end, without waiting for it: the program's
    // end lets it leave while other work is done, and the destructor then
    // finds it gone or nearly so. No tick is posted afterwards.
    void StopTicks();
    // One tick of every engine; a tick arriving while one runs is dropped.
    void ProcessTimer();

    void AddChannel(CommChannel* channel);
    void DeleteChannel(CommChannel* channel);
    BOOL IsValidChannel(const CommChannel* channel) const;
    // TRUE, after a warning box, when an address is held by a connected channel.
    BOOL IsConflict(const AddressArray& addresses, BOOL exclusive);
    // TRUE when any connected channel holds the address exclusively.
    BOOL IsConflict(DWORD address);

    void GetProtocolChoices(std::list<const ProtocolType*>& out) const;
    // The setup dialog of the named protocol: 1 OK, 2 cancelled, 0 no such protocol.
    int ConfigureProtocol(const std::string& name);
    // The engine of the protocol on the configured port (created and started
    // when needed); null on failure.
    Modbus* AddProtocol(const std::string& name);
    void DeleteProtocol(Modbus* engine);

    // To the packet log (when open) and to the trace window.
    void Trace(const std::string& text);
    BOOL IsTracing() const { return m_bLogOpen; }
    // The serial port of the first engine; -1 when there is none.
    int16_t GetActiveComPort() const;
    size_t GetEngineCount() const { return m_engines.size(); }
    HWND GetTickWindow() const;

private:
    class CommWnd;
    using EngineList = std::list<std::unique_ptr<Modbus>>;

    EngineList::iterator FindEngine(const Modbus* engine);
    void WriteActivePort();
    void TraceDump(const std::string& text);

    std::mutex m_lock;  // the engine list
    std::unique_ptr<CommWnd> m_wnd;
    EngineList m_engines;
    std::list<CommChannel*> m_channels;  // not owned
    std::list<ProtocolType> m_types;
    std::function<std::unique_ptr<Modbus>()> m_createModbus;
    bool m_bBusy = false;
    bool m_bInitiated = false;
    int m_logFd = -1;  // "modbus.log" while tracing
    BOOL m_bLogOpen = FALSE;
    plat::Event m_stop{true, false};  // set when the tick thread is to end
    std::thread m_thread;
};
