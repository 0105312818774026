/*
 * Puts a copy of the built exe into a folder, starts it there and reads back what it shows and
 * stores from outside its process. A start runs in a fixed order: copy, settings file, process,
 * main window, because the program finds its settings beside itself. Failures on that path become
 * test failures but still return the partly filled result, so a caller has to look at `main`
 * before using it.
 */
#include "support.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>

#include "lang/lang_archive.h"
#include "main_window.h"

namespace e2e {

std::wstring Lower(std::wstring s) {
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// The path needs a backslash: without one, substr keeps the whole text and the file name is
// appended to it.
std::wstring IniBeside(const std::wstring& exe) { return exe.substr(0, exe.find_last_of(L'\\')) + L"\\Mnemora.ini"; }

std::wstring IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key, const wchar_t* absent) {
    // Holds 255 characters and the terminator; a longer value comes back cut.
    wchar_t buffer[256] = L"";
    GetPrivateProfileStringW(section, key, absent, buffer, 256, ini.c_str());
    return buffer;
}

LaunchedCopy LaunchCopy(const std::string& iniText, const std::wstring& args, bool writeIni) {
    LaunchedCopy c;
    c.exe = CopyExe(L"Mnemora.exe");
    if (c.exe.empty()) {
        ADD_FAILURE() << "could not copy the exe";
        return c;
    }
    c.folder = c.exe.substr(0, c.exe.find_last_of(L'\\'));
    c.ini = IniBeside(c.exe);
    // A failed write is reported, yet the start goes on.
    if (writeIni && !WriteFileBytes(c.ini, iniText)) ADD_FAILURE() << "could not write " << Narrow(c.ini);
    c.process = Process::Start(c.exe, args);
    if (!c.process.Valid()) {
        ADD_FAILURE() << "could not start " << Narrow(c.exe);
        return c;
    }
    c.main = WaitForWindow(c.process.Pid(), VisibleMainDialog(), kWindowMs);
    if (!c.main) ADD_FAILURE() << "no visible main window; windows:\n" << Describe(c.process.Pid());
    return c;
}

std::vector<std::wstring> ToolbarTexts(HWND bar, bool withSeparators) {
    std::vector<std::wstring> out;
    const int count = static_cast<int>(Send(bar, TB_BUTTONCOUNT, 0, 0).value_or(0));
    constexpr size_t kChars = 256;
    // The toolbar writes its answers through pointers valid in its own process, so the block lies
    // there: the TBBUTTON first, the text behind it.
    RemoteBlock block(bar, sizeof(TBBUTTON) + kChars * sizeof(wchar_t));
    if (!block.Valid()) return out;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (!Send(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(block.Address())).value_or(0))
            continue;
        block.Read(0, &button, sizeof(button));
        if (!withSeparators && (button.fsStyle & BTNS_SEP)) continue;
        // Text is asked for by command id, not by position.
        const LRESULT n = Send(bar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand),
                               reinterpret_cast<LPARAM>(block.Address(sizeof(TBBUTTON))))
                              .value_or(-1);
        // A button without text still gets an empty entry, which keeps later texts in button
        // order.
        out.push_back(n < 0 ? std::wstring() : block.ReadText(sizeof(TBBUTTON), std::min<size_t>(n, kChars - 1)));
    }
    return out;
}

std::multimap<std::wstring, DWORD> Processes() {
    std::multimap<std::wstring, DWORD> out;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return out;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe))
        out.emplace(Lower(pe.szExeFile), pe.th32ProcessID);
    CloseHandle(snap);
    return out;
}

const CLangArchive* ShippedArchive() {
    // Built on the first call and kept for the run; a failed read is kept as null and not tried
    // again.
    static std::unique_ptr<CLangArchive> archive = [] {
        std::unique_ptr<CLangArchive> a;
        auto bytes = ReadFileBytes(ExePath());
        if (!bytes) return a;
        const auto* image = reinterpret_cast<const uint8_t*>(bytes->data());
        size_t offset = 0, length = 0;
        if (!CLangArchive::FindBlock(image, bytes->size(), &offset, &length)) return a;
        a = std::make_unique<CLangArchive>();
        if (!a->LoadBlock(image + offset, length)) a.reset();
        return a;
    }();
    return archive.get();
}

}  // namespace e2e
