// A single lock on one synchronisation object, with a name for diagnostics.
// The destructor releases the lock only when it is held.
#pragma once
#include "platform/syncobjects.h"

#include <string>

class tqlSingleLock {
public:
    tqlSingleLock(CSyncObject* object, BOOL lockNow);
    tqlSingleLock(CSyncObject* object, BOOL lockNow, const std::string& name);
    tqlSingleLock(const tqlSingleLock& other);
    tqlSingleLock& operator=(const tqlSingleLock& other);
    ~tqlSingleLock();

    BOOL Lock(DWORD timeoutMs = INFINITE);
    BOOL Unlock();
    BOOL Unlock(long count, long* previousCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }
    const std::string& GetName() const { return m_strName; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
    std::string m_strName;
};
