/*
 * Wraps one synchronisation object and tracks in m_bAcquired whether this instance holds it. Lock
 * and the Unlock versions keep that flag current, and the destructor and assignment use it to
 * release only a hold of their own.
 */
#include "corelib/tqlSingleLock.h"

tqlSingleLock::tqlSingleLock(CSyncObject* object, BOOL lockNow) : tqlSingleLock(object, lockNow, std::string()) {}

tqlSingleLock::tqlSingleLock(CSyncObject* object, BOOL lockNow, const std::string& name)
    : m_pObject(object), m_strName(name) {
    if (lockNow) Lock(INFINITE);
}

// A copy refers to the same object but does not own the other's hold: only
// one of them may release it.
tqlSingleLock::tqlSingleLock(const tqlSingleLock& other)
    : m_pObject(other.m_pObject), m_bAcquired(FALSE), m_strName(other.m_strName) {}

tqlSingleLock& tqlSingleLock::operator=(const tqlSingleLock& other) {
    if (&other == this) return *this;
    // Must come before m_pObject changes, or the old object would stay locked.
    if (m_bAcquired) Unlock();
    m_pObject = other.m_pObject;
    m_bAcquired = FALSE;
    m_strName = other.m_strName;
    return *this;
}

tqlSingleLock::~tqlSingleLock() {
    if (m_bAcquired) Unlock();
}

BOOL tqlSingleLock::Lock(DWORD timeoutMs) {
    if (!m_pObject) return FALSE;
    // A repeated Lock does not acquire again, so one Unlock is enough.
    if (m_bAcquired) return TRUE;
    m_bAcquired = m_pObject->Lock(timeoutMs) ? TRUE : FALSE;
    return m_bAcquired;
}

BOOL tqlSingleLock::Unlock() {
    if (!m_pObject || !m_bAcquired) return TRUE;
    // A failed release keeps the flag set, so the destructor tries again.
    m_bAcquired = m_pObject->Unlock() ? FALSE : TRUE;
    return !m_bAcquired;
}

BOOL tqlSingleLock::Unlock(long count, long* previousCount) {
    if (!m_pObject || !m_bAcquired) return TRUE;
    BOOL ok = m_pObject->Unlock(count, previousCount);
    if (ok) m_bAcquired = FALSE;
    return ok;
}
