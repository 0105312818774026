#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/subclass_win.h"

namespace {

constexpr UINT kAsk = WM_APP + 1;     // every link records itself and passes it on
constexpr UINT kNested = WM_APP + 2;  // asked again from inside the chain

std::vector<std::string> g_calls;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kAsk || msg == kNested) {
        g_calls.push_back(msg == kAsk ? "own" : "own(nested)");
        return 7;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    static const ATOM cls = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MnemoraSubclassTest";
        return RegisterClassW(&wc);
    }();
    return cls ? CreateWindowExW(0, L"MnemoraSubclassTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr)
               : nullptr;
}

// Each link's data is its name; the id tells what else it does.
constexpr UINT_PTR kPlain = 1;
constexpr UINT_PTR kRemovesItself = 2;
constexpr UINT_PTR kAsksAgain = 3;

LRESULT CALLBACK Link(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    const std::string name = reinterpret_cast<const char*>(data);
    if (msg == WM_NCDESTROY) g_calls.push_back(name + ":ncdestroy");
    if (msg == kAsk || msg == kNested) {
        g_calls.push_back(msg == kAsk ? name : name + "(nested)");
        if (id == kRemovesItself) RemoveSubclass(hwnd, Link, id);
        if (id == kAsksAgain && msg == kAsk) SendMessageW(hwnd, kNested, 0, 0);
    }
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CommonLink(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg == kAsk) g_calls.push_back("common");
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

DWORD_PTR Name(const char* s) { return reinterpret_cast<DWORD_PTR>(s); }

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        hwnd_ = MakeWindow();
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    std::vector<std::string> Ask() {
        g_calls.clear();
        EXPECT_EQ(SendMessageW(hwnd_, kAsk, 0, 0), 7);
        return g_calls;
    }
    using Calls = std::vector<std::string>;
    HWND hwnd_ = nullptr;
};

}  // namespace

TEST_F(SubclassTest, NewestLinkFirstThenTheWindowsOwnProcedureAlsoUnderACommonControlsSubclass) {
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kPlain, Name("a")));
    ASSERT_TRUE(AddSubclass(hwnd_, Link, 10 + kPlain, Name("b")));
    EXPECT_EQ(Ask(), (Calls{"b", "a", "own"}));
    // Adding the same procedure and id again only changes its data.
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kPlain, Name("a2")));
    EXPECT_EQ(Ask(), (Calls{"b", "a2", "own"}));
    // The common controls' subclassing on top and beneath ours both work.
    ASSERT_TRUE(SetWindowSubclass(hwnd_, CommonLink, 1, 0));
    EXPECT_EQ(Ask(), (Calls{"common", "b", "a2", "own"}));
    EXPECT_TRUE(RemoveSubclass(hwnd_, Link, 10 + kPlain));
    EXPECT_FALSE(RemoveSubclass(hwnd_, Link, 10 + kPlain));
    EXPECT_EQ(Ask(), (Calls{"common", "a2", "own"}));
    EXPECT_TRUE(RemoveSubclass(hwnd_, Link, kPlain));
    EXPECT_EQ(Ask(), (Calls{"common", "own"}));
    RemoveWindowSubclass(hwnd_, CommonLink, 1);
    EXPECT_EQ(Ask(), (Calls{"own"}));
}

TEST_F(SubclassTest, ALinkRemovedInItsOwnCallAndAMessageAskedFromInsideKeepTheirPlaces) {
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kPlain, Name("a")));
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kRemovesItself, Name("once")));
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kAsksAgain, Name("asker")));
    // The nested message runs the whole chain (the remover still there), then
    // the outer one goes on below the asker: the remover, gone by then, was
    // already called once in the nested message.
    EXPECT_EQ(Ask(), (Calls{"asker", "asker(nested)", "once(nested)", "a(nested)", "own(nested)", "a", "own"}));
    EXPECT_EQ(Ask(), (Calls{"asker", "asker(nested)", "a(nested)", "own(nested)", "a", "own"}));
}

TEST_F(SubclassTest, TheLastMessageEndsTheChainAndAnotherWindowStartsAfresh) {
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kPlain, Name("a")));
    ASSERT_TRUE(AddSubclass(hwnd_, Link, 10 + kPlain, Name("b")));
    g_calls.clear();
    ASSERT_TRUE(DestroyWindow(hwnd_));
    EXPECT_EQ(g_calls, (Calls{"b:ncdestroy", "a:ncdestroy"}));
    EXPECT_FALSE(RemoveSubclass(hwnd_, Link, kPlain));
    EXPECT_FALSE(AddSubclass(hwnd_, Link, kPlain, Name("a")));
    hwnd_ = MakeWindow();  // may get the old handle back
    ASSERT_NE(hwnd_, nullptr);
    EXPECT_EQ(Ask(), (Calls{"own"}));
    ASSERT_TRUE(AddSubclass(hwnd_, Link, kPlain, Name("c")));
    EXPECT_EQ(Ask(), (Calls{"c", "own"}));
    // Outside any chain, the next procedure is the window's own.
    g_calls.clear();
    EXPECT_EQ(CallNextSubclass(hwnd_, kAsk, 0, 0), 7);
    EXPECT_EQ(g_calls, (Calls{"own"}));
}
