#pragma once
// The message loop of one thread: message filters get the first look at every
// message, idle handlers run when the queue has run dry.
#include <windows.h>

#include <vector>

class CMessageFilter {
public:
    virtual bool PreTranslateMessage(MSG* msg) = 0;

protected:
    ~CMessageFilter() = default;
};

class CIdleHandler {
public:
    virtual bool OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class CMsgLoop {
public:
    void AddMessageFilter(CMessageFilter* filter);
    bool RemoveMessageFilter(CMessageFilter* filter);
    void AddIdleHandler(CIdleHandler* handler);
    bool RemoveIdleHandler(CIdleHandler* handler);

    // Runs until WM_QUIT and returns its wParam.
    int Run();

    // Offers the message to the filters, most recently added first; true when one handled it.
    bool PreTranslateMessage(MSG* msg);
    // Calls every idle handler once, in the order they were added.
    void OnIdle();
    // False for the messages after which idle handlers are not run again.
    static bool IsIdleMessage(const MSG& msg);

private:
    // Windows may add or remove themselves while the lists are being walked:
    // removal then only clears the slot, and the gaps are closed afterwards.
    template <class T>
    static bool Remove(std::vector<T*>& list, T* item, int walking);
    template <class T>
    static void Compact(std::vector<T*>& list);

    std::vector<CMessageFilter*> filters_;
    std::vector<CIdleHandler*> idleHandlers_;
    int walkingFilters_ = 0;
    int walkingIdle_ = 0;
};
