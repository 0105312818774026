#pragma once
// Helpers shared by the engine's Windows tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_sink.h"
#include "engine/pass_view.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"

namespace engine_test {

// The embedded archive, English.
inline void UseEnglishTexts() {
    // The archive is loaded once per process, but the language is set again on each call because a
    // test may have changed it.
    static bool loaded = LoadLangArchive();
    ASSERT_TRUE(loaded);
    SetLangIndex(CLangArchive::kEnglish);
}

// Works per UTF-16 unit: one outside ASCII becomes '?', so a surrogate pair yields two.
inline std::string A(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Polls until pred holds or timeoutMs pass; pumps this thread's messages meanwhile.
inline bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs = 10000) {
    DWORD start = GetTickCount();
    while (!pred()) {
        // Unsigned subtraction stays right when the tick count wraps. The condition is tested
        // before the time, so one that already holds succeeds even with a timeout of 0.
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(2);
    }
    return true;
}

// A log sink that any thread may append to.
class CLogRecorder : public ILogSink {
public:
    void Append(std::u16string_view t) override {
        std::lock_guard<std::mutex> g(m_mutex);
        m_text += t;
    }
    std::string Text() {
        std::lock_guard<std::mutex> g(m_mutex);
        return A(m_text);
    }

private:
    std::mutex m_mutex;
    std::u16string m_text;
};

// Records the pass's changes on screen, one line each, from any thread.
class CViewRecorder : public IPassView {
public:
    void SetStatusText(std::u16string_view t) override { Add("status " + A(t)); }
    void SetProgress(int v) override { Add("progress " + std::to_string(v)); }
    void SetStartButtonText(std::u16string_view t) override { Add("start " + A(t)); }
    void EnableStartButton(bool e) override { Add(e ? "start on" : "start off"); }
    void SetPauseButtonText(std::u16string_view t) override { Add("pause " + A(t)); }
    void ShowPauseButton(bool s) override { Add(s ? "pause shown" : "pause hidden"); }
    void EnableTabs(bool e) override { Add(e ? "tabs on" : "tabs off"); }
    void SetLogText(std::u16string_view t) override { Add("log =" + A(t)); }
    void AddMemorySample(int v) override { Add("sample " + std::to_string(v)); }
    ILogSink& RunLog() override { return log; }

    // Returns a copy, so the caller can walk it while other threads go on adding.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_events;
    }
    std::vector<std::string> Statuses() {
        std::vector<std::string> out;
        for (const auto& e : Events())
            if (e.rfind("status ", 0) == 0) out.push_back(e.substr(7));
        return out;
    }

    // Has its own mutex and text, so its order relative to the recorded events is not kept.
    CLogRecorder log;

private:
    void Add(std::string e) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_events.push_back(std::move(e));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Speed figures depend on the machine; "Speed: 1.23 GB" becomes "Speed: #.## GB".
inline std::string MaskSpeed(std::string s) {
    // The number of digits survives: 12.34 becomes ##.##. Text without both markers comes back
    // unchanged, and only the first figure is masked.
    size_t at = s.find("Speed: ");
    if (at == std::string::npos) return s;
    size_t b = at + 7, e = s.find(" GB", b);
    if (e == std::string::npos) return s;
    std::string num = s.substr(b, e - b);
    for (char& c : num)
        if (c >= '0' && c <= '9') c = '#';
    return s.substr(0, b) + num + s.substr(e);
}

// Owner of a Win32 event.
class CEvent {
public:
    // Manual reset and initially unset: after Set(), later waits succeed at once too.
    CEvent() : m_h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CEvent() { CloseHandle(m_h); }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    void Set() { SetEvent(m_h); }
    bool Wait(DWORD ms = 10000) { return WaitForSingleObject(m_h, ms) == WAIT_OBJECT_0; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

}  // namespace engine_test
