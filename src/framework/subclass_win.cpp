#include "framework/subclass_win.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Link {
    SUBCLASSPROC proc;
    UINT_PTR id;
    DWORD_PTR data;
    uint64_t order;  // later links are called first
};

struct Chain {
    WNDPROC original = nullptr;
    std::vector<Link> links;
};

// One message passing down a chain; nested messages (a procedure sending to
// its own window) get their own frame, so each keeps its place.
struct Frame {
    HWND hwnd;
    uint64_t below;  // the next link called has a lower order than this
    Frame* outer;
};

std::mutex g_lock;
std::unordered_map<HWND, Chain> g_chains;
uint64_t g_nextOrder = 1;
thread_local Frame* t_frame = nullptr;

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The link to call below `below`, and the procedure behind the chain.
bool NextLink(HWND hwnd, uint64_t below, Link& link, WNDPROC& original) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) {
        original = nullptr;
        return false;
    }
    original = it->second.original;
    const Link* best = nullptr;
    for (const Link& l : it->second.links)
        if (l.order < below && (!best || l.order > best->order)) best = &l;
    if (!best) return false;
    link = *best;
    return true;
}

LRESULT PassOn(Frame& frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    Link link{};
    WNDPROC original = nullptr;
    if (NextLink(frame.hwnd, frame.below, link, original)) {
        const uint64_t saved = frame.below;
        frame.below = link.order;
        const LRESULT r = link.proc(frame.hwnd, msg, wParam, lParam, link.id, link.data);
        frame.below = saved;
        return r;
    }
    if (original) return CallWindowProcW(original, frame.hwnd, msg, wParam, lParam);
    return DefWindowProcW(frame.hwnd, msg, wParam, lParam);
}

// After the window's last message the chain goes, and the window gets its own
// procedure back unless somebody subclassed it on top of ours since.
void Forget(HWND hwnd) {
    WNDPROC original = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_chains.find(hwnd);
        if (it == g_chains.end()) return;
        original = it->second.original;
        g_chains.erase(it);
    }
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == ChainProc)
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Frame frame{hwnd, UINT64_MAX, t_frame};
    t_frame = &frame;
    const LRESULT r = PassOn(frame, msg, wParam, lParam);
    t_frame = frame.outer;
    if (msg == WM_NCDESTROY) Forget(hwnd);
    return r;
}

}  // namespace

bool AddSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
    if (!hwnd || !proc || !IsWindow(hwnd)) return false;
    bool hook = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto [it, added] = g_chains.try_emplace(hwnd);
        for (Link& l : it->second.links) {
            if (l.proc == proc && l.id == id) {
                l.data = data;
                return true;
            }
        }
        it->second.links.push_back(Link{proc, id, data, g_nextOrder++});
        hook = added;
    }
    if (!hook) return true;
    // Set outside the lock: the window may be asked for messages meanwhile.
    SetLastError(0);
    const LONG_PTR previous = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChainProc));
    if (!previous && GetLastError() != 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_chains.erase(hwnd);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_chains[hwnd].original = reinterpret_cast<WNDPROC>(previous);
    return true;
}

bool RemoveSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
    // The chain's own procedure stays until the window goes: another
    // subclass may have been put on top of it, and it costs one lookup.
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return false;
    auto& links = it->second.links;
    for (auto l = links.begin(); l != links.end(); ++l) {
        if (l->proc == proc && l->id == id) {
            links.erase(l);
            return true;
        }
    }
    return false;
}

LRESULT CallNextSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (Frame* f = t_frame; f; f = f->outer)
        if (f->hwnd == hwnd) return PassOn(*f, msg, wParam, lParam);
    // Not from inside a chain: only the window's own procedure is left.
    Frame below{hwnd, 0, nullptr};
    return PassOn(below, msg, wParam, lParam);
}
