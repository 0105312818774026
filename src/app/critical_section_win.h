/*
 * Ties a Windows critical section's lifetime to an object and each hold on it to a scope. The lock
 * enters in its constructor and leaves in its destructor, so early returns release it too. It
 * keeps a reference, so the section must outlive it.
 */
#pragma once
// Owner of one CRITICAL_SECTION, and a scoped lock over it.
#include <windows.h>

class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&cs_); }
    ~CCriticalSection() { DeleteCriticalSection(&cs_); }
    // Windows does not allow a CRITICAL_SECTION to be copied or moved.
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { EnterCriticalSection(&cs_); }
    void Unlock() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CCriticalSection& cs) : cs_(cs) { cs_.Lock(); }
    ~CCriticalSectionLock() { cs_.Unlock(); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

private:
    CCriticalSection& cs_;
};
