/*
 * Pumps one thread's messages: the filters see each one first, and it is translated and dispatched
 * only if none takes it. Idle handlers run once when the queue is empty, then not again until a
 * message arrives that IsIdleMessage accepts. Both lists hold plain pointers, so a filter or
 * handler must be removed before it is destroyed.
 */
#include "app/msg_loop_win.h"

#include <algorithm>

namespace {
constexpr UINT kCaretBlinkTimer = 0x0118;  // the system's internal caret-blink message
}

template <class T>
bool CMsgLoop::Remove(std::vector<T*>& list, T* item, int walking) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    // Erasing during a walk would shift later items under the running index and one could be
    // missed, so the slot is only nulled.
    if (walking > 0)
        *it = nullptr;
    else
        list.erase(it);
    return true;
}

template <class T>
void CMsgLoop::Compact(std::vector<T*>& list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void CMsgLoop::AddMessageFilter(CMessageFilter* filter) {
    if (filter) filters_.push_back(filter);
}

bool CMsgLoop::RemoveMessageFilter(CMessageFilter* filter) {
    return Remove(filters_, filter, walkingFilters_);
}

void CMsgLoop::AddIdleHandler(CIdleHandler* handler) {
    if (handler) idleHandlers_.push_back(handler);
}

bool CMsgLoop::RemoveIdleHandler(CIdleHandler* handler) {
    return Remove(idleHandlers_, handler, walkingIdle_);
}

bool CMsgLoop::PreTranslateMessage(MSG* msg) {
    ++walkingFilters_;
    bool handled = false;
    // Index-based: filters added during the walk land beyond the start point.
    for (std::size_t i = filters_.size(); i-- > 0 && !handled;) {
        if (CMessageFilter* f = filters_[i]) handled = f->PreTranslateMessage(msg);
    }
    // A counter rather than a flag, because a filter may run a nested loop that walks the same
    // list; only the outermost walk may close the gaps.
    if (--walkingFilters_ == 0) Compact(filters_);
    return handled;
}

void CMsgLoop::OnIdle() {
    ++walkingIdle_;
    // The size is read again on each step, so a handler added during the pass still runs in it.
    for (std::size_t i = 0; i < idleHandlers_.size(); ++i) {
        if (CIdleHandler* h = idleHandlers_[i]) h->OnIdle();
    }
    if (--walkingIdle_ == 0) Compact(idleHandlers_);
}

bool CMsgLoop::IsIdleMessage(const MSG& msg) {
    // Mouse moves, paints and caret blinks can arrive in long streams, and each would otherwise
    // start another idle pass.
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case kCaretBlinkTimer:
        return false;
    default:
        return true;
    }
}

int CMsgLoop::Run() {
    MSG msg{};
    bool doIdle = true;
    for (;;) {
        // One pass of the idle handlers per quiet spell; their results do not ask for more.
        if (doIdle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            OnIdle();
            doIdle = false;
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) continue;
        if (got == 0) break;
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (IsIdleMessage(msg)) doIdle = true;
    }
    return static_cast<int>(msg.wParam);
}
