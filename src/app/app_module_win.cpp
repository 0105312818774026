/*
 * Keeps one process-wide record of the GUI thread and a table from thread id to message loop,
 * guarded by loopsLock_. The table holds plain pointers, so a loop must be taken out by its own
 * thread before it is destroyed.
 */
#include "app/app_module_win.h"

AppModule& Module() {
    static AppModule module;
    return module;
}

void AppModule::Init(HINSTANCE instance) {
    instance_ = instance;
    mainThreadId_ = GetCurrentThreadId();
}

void AppModule::Term() {
    CCriticalSectionLock lock(loopsLock_);
    loops_.clear();
}

bool AppModule::AddMessageLoop(CMsgLoop* loop) {
    if (!loop) return false;
    CCriticalSectionLock lock(loopsLock_);
    // emplace leaves an existing entry alone, so a second loop on the same thread is refused.
    return loops_.emplace(GetCurrentThreadId(), loop).second;
}

bool AppModule::RemoveMessageLoop() {
    CCriticalSectionLock lock(loopsLock_);
    return loops_.erase(GetCurrentThreadId()) > 0;
}

CMsgLoop* AppModule::GetMessageLoop(DWORD threadId) {
    CCriticalSectionLock lock(loopsLock_);
    auto it = loops_.find(threadId);
    return it == loops_.end() ? nullptr : it->second;
}
