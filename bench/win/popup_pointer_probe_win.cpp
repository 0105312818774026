// What a popup menu's message filter sees of a synthesized mouse move: the
// cursor is put at A with SetCursorPos (which also moves the windowing
// system's own pointer), moved on to B with SendInput alone, and then a
// popup menu is tracked, well away from both, with only a WH_MSGFILTER hook
// watching. Every WM_MOUSEMOVE the hook sees is printed with the cursor
// position at that moment. Windows reports B only; a move at A means the
// new popup window was told of a pointer that the synthesized move never
// moved, and the cursor jumps back with it (seen under Wine). The command
// bar follows such a move back to the button under A.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr POINT kA{150, 150};
constexpr POINT kB{300, 150};
int g_atA = 0, g_atB = 0, g_other = 0;
HHOOK g_hook = nullptr;
DWORD g_start = 0;
bool g_pendingMove = false;
HWND g_wnd = nullptr;
int g_tracks = 0;
void MoveWithInputOnly(POINT to);

LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_MENU && lParam) {
        const MSG& msg = *reinterpret_cast<MSG*>(lParam);
        if (msg.message == WM_MOUSEMOVE) {
            POINT now{};
            GetCursorPos(&now);
            const bool atA = msg.pt.x == kA.x && msg.pt.y == kA.y;
            const bool atB = msg.pt.x == kB.x && msg.pt.y == kB.y;
            (atA ? g_atA : atB ? g_atB : g_other) += 1;
            std::printf("  move at %ld,%ld (cursor now %ld,%ld)%s\n", msg.pt.x, msg.pt.y, now.x, now.y,
                        atA ? "  <- the pointer's old place" : "");
            // As the bar switches popups: this one ends, the next opens at once.
            if (atB && g_tracks % 2 == 1) {
                EndMenu();
                PostMessageW(g_wnd, WM_APP, 0, 0);
            }
        }
        if (g_pendingMove && GetTickCount() - g_start > 100) {
            g_pendingMove = false;
            MoveWithInputOnly(kB);
        }
        if (GetTickCount() - g_start > 400) EndMenu();
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
}

void MoveWithInputOnly(POINT to) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((to.x * 65535LL) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = static_cast<LONG>((to.y * 65535LL) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(INPUT));
}

void ClickWithInputOnly() {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

HMENU g_menu = nullptr;

// As the command bar does: a click opens a popup; a move elsewhere ends it
// and opens the next one.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN || msg == WM_APP) {
        ++g_tracks;
        std::printf(" popup %d\n", g_tracks);
        g_hook = SetWindowsHookExW(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
        g_start = GetTickCount();
        SetTimer(hwnd, 1, 50, nullptr);
        TrackPopupMenu(g_menu, TPM_RETURNCMD | TPM_LEFTALIGN, 120 + 60 * (g_tracks % 2), 300, 0, hwnd, nullptr);
        KillTimer(hwnd, 1);
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PopupPointerProbe";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    HWND wnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"probe", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100,
                               400, 100, nullptr, nullptr, wc.hInstance, nullptr);
    if (!wnd) return 1;
    g_wnd = wnd;
    SetForegroundWindow(wnd);
    Pump(200);
    g_menu = CreatePopupMenu();
    AppendMenuW(g_menu, MF_STRING, 1, L"One");
    AppendMenuW(g_menu, MF_STRING, 2, L"Two");
    for (int i = 0; i < rounds; ++i) {
        std::printf("round %d: click at A, move to B with input only, the next popup opens\n", i + 1);
        SetCursorPos(kA.x, kA.y);
        Pump(100);
        ClickWithInputOnly();  // the first popup, tracked inside the pump; its move to B opens the next
        g_pendingMove = true;
        Pump(1200);
    }
    DestroyMenu(g_menu);
    DestroyWindow(wnd);
    std::printf("moves seen by the menu's filter: %d at B (where the input put the cursor), %d at A (the pointer's "
                "old place), %d elsewhere\n",
                g_atB, g_atA, g_other);
    return 0;
}
