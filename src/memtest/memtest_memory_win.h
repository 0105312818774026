#pragma once
// The memory a test runs over: committed with VirtualAlloc and locked in RAM
// with VirtualLock after the working-set limits were raised to hold it, so
// the pages the patterns write are the pages they read back. Locking may be
// refused (quota, rights); the memory is then still tested, and Locked() says
// that the result proves less. Everything is undone on destruction.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "memtest/memtest_size.h"

// The machine's figures the size rules need.
MemTestRoom QueryMemTestRoom();

class CMemTestMemory {
public:
    explicit CMemTestMemory(uint64_t bytes);
    ~CMemTestMemory();
    CMemTestMemory(const CMemTestMemory&) = delete;
    CMemTestMemory& operator=(const CMemTestMemory&) = delete;

    uint64_t* Words() const { return static_cast<uint64_t*>(m_base); }
    size_t WordCount() const { return m_bytes / sizeof(uint64_t); }
    uint64_t Bytes() const { return m_bytes; }
    bool Locked() const { return m_locked; }

private:
    void* m_base = nullptr;
    size_t m_bytes = 0;
    bool m_locked = false;
    bool m_raisedLimits = false;
    SIZE_T m_oldMin = 0, m_oldMax = 0;
    DWORD m_oldFlags = 0;
};

// While alive: the system stays awake (for the calling thread's request) and
// the process is not throttled for power; both are put back on destruction.
class CKeepTesting {
public:
    CKeepTesting();
    ~CKeepTesting();
    CKeepTesting(const CKeepTesting&) = delete;
    CKeepTesting& operator=(const CKeepTesting&) = delete;

    bool Awake() const { return m_previousState != 0; }
    bool Unthrottled() const { return m_unthrottled; }

private:
    EXECUTION_STATE m_previousState = 0;
    bool m_unthrottled = false;
};
