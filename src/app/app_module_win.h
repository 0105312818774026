#pragma once
// The GUI thread's application module: instance handle, GUI thread id and the
// message loop of every thread that runs one.
#include <windows.h>

#include <map>

#include "app/critical_section_win.h"

class CMsgLoop;

class AppModule {
public:
    // Records the instance and the calling thread as the GUI thread.
    void Init(HINSTANCE instance);
    // Forgets every registered loop.
    void Term();

    HINSTANCE Instance() const { return instance_; }
    DWORD MainThreadId() const { return mainThreadId_; }

    // Enters `loop` as the calling thread's loop; false when that thread has one already.
    bool AddMessageLoop(CMsgLoop* loop);
    // Removes the calling thread's loop; false when it had none.
    bool RemoveMessageLoop();
    // The loop of the given thread (the calling thread by default), or null.
    CMsgLoop* GetMessageLoop(DWORD threadId = GetCurrentThreadId());

private:
    HINSTANCE instance_ = nullptr;
    DWORD mainThreadId_ = 0;
    CCriticalSection loopsLock_;
    std::map<DWORD, CMsgLoop*> loops_;
};

// The process's module.
AppModule& Module();
