// Synchronisation objects that a single lock can hold: a mutex and a
// critical section (both recursive and owned by a thread, as the original's
// are), an event and a counting semaphore. Lock waits up to timeoutMs
// (INFINITE: without limit) and returns nonzero when acquired.
#pragma once
#include "platform/event.h"
#include "platform/wintypes.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CSyncObject {
public:
    explicit CSyncObject(const char* name = nullptr) : m_strName(name ? name : "") {}
    virtual ~CSyncObject() = default;
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    virtual BOOL Lock(DWORD timeoutMs = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(long count, long* previousCount = nullptr) {
        (void)count;
        (void)previousCount;
        return TRUE;
    }
    const std::string& GetName() const { return m_strName; }

private:
    std::string m_strName;
};

// Recursive, owned by the locking thread; Unlock by another thread fails.
class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL initiallyOwn = FALSE, const char* name = nullptr);
    BOOL Lock(DWORD timeoutMs = INFINITE) override;
    BOOL Unlock() override;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::thread::id m_owner;
    int m_count = 0;
};

class CCriticalSection : public CMutex {
public:
    CCriticalSection() : CMutex(FALSE, nullptr) {}
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, const char* name = nullptr);
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL Lock(DWORD timeoutMs = INFINITE) override;
    BOOL Unlock() override { return TRUE; }
    plat::Event& Get() { return m_event; }

private:
    plat::Event m_event;
};

class CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(long initialCount = 1, long maxCount = 1, const char* name = nullptr);
    BOOL Lock(DWORD timeoutMs = INFINITE) override;
    BOOL Unlock() override { return Unlock(1, nullptr); }
    // Fails (and changes nothing) when the count would pass the maximum.
    BOOL Unlock(long count, long* previousCount = nullptr) override;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    long m_count;
    long m_max;
};
