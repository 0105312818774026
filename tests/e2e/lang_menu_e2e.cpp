// The Language popup of the real Mnemora.exe, used the way a user does:
// through the command bar's "Language" button and the popup's keys. Choosing
// a language switches the window at once and is kept for the next start;
// "Translate" writes and opens the export; "Load from File (Unicode)" goes
// through the real open dialog and shows the completeness report.
#include <gtest/gtest.h>

#include "driver.h"
#include "support.h"
#include "main_window.h"
#include "lang/lang_archive.h"
#include "mainwnd/main_texts.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// Message and icon id used to fake a click on the tray icon: the test posts them to the main
// window with the mouse message as lParam. They must match what the program registers its icon
// with, or no tray menu opens.
constexpr UINT kTrayCallback = WM_APP + 100;
constexpr UINT kTrayIconId = 100;
constexpr int kTextStart = 13;
constexpr int kTextLanguage = 77;

std::wstring W(const char16_t* s) { return s ? std::wstring(reinterpret_cast<const wchar_t*>(s)) : std::wstring(); }


// The language whose texts ExpectedText reads.
int g_expectedLang = CLangArchive::kEnglish;
// Takes just an id so that it can be passed as a callback to MemoryViewCaptions; the language
// comes from g_expectedLang, which must be set first. A text the language lacks falls back to
// English, and the result is null if English lacks it too.
const char16_t* ExpectedText(int id) {
    const char16_t* t = ShippedArchive()->Entry(g_expectedLang, id);
    return t ? t : ShippedArchive()->Entry(CLangArchive::kEnglish, id);
}
// Leaves g_expectedLang set to lang, so a later direct call of ExpectedText reads that language as
// well.
std::wstring Expected(int lang, int id) {
    g_expectedLang = lang;
    return W(ExpectedText(id));
}

// Returning TRUE keeps the enumeration going. EnumChildWindows also descends into children of
// children, so nested toolbars are collected too.
BOOL CALLBACK CollectToolbar(HWND child, LPARAM lp) {
    if (ClassNameOf(child) == L"ToolbarWindow32") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
    return TRUE;
}

// A null bar means "not found", which is what callers test. The rectangle is in the client
// coordinates of the bar, as mouse messages posted to it need.
struct BarButton {
    HWND bar = nullptr;
    int index = -1;
    RECT rect{};
};

// Every toolbar button text of the main window (command bar and caption bars).
std::vector<std::wstring> AllButtonTexts(HWND main) {
    std::vector<HWND> bars;
    EnumChildWindows(main, CollectToolbar, reinterpret_cast<LPARAM>(&bars));
    std::vector<std::wstring> all;
    for (HWND bar : bars) {
        auto texts = ToolbarTexts(bar, true);
        all.insert(all.end(), texts.begin(), texts.end());
    }
    return all;
}

// Compares the whole text, including any "&", and takes the first bar that has it. A failure to
// fetch the rectangle gives the same empty result as a missing button.
BarButton FindBarButton(HWND main, const std::wstring& text) {
    std::vector<HWND> bars;
    EnumChildWindows(main, CollectToolbar, reinterpret_cast<LPARAM>(&bars));
    for (HWND bar : bars) {
        const auto texts = ToolbarTexts(bar, true);
        auto at = std::find(texts.begin(), texts.end(), text);
        if (at == texts.end()) continue;
        // The position in the text list doubles as the zero-based button index, so the list must
        // have one entry per button in bar order; a skipped separator would shift the click to a
        // neighbour.
        BarButton b{bar, static_cast<int>(at - texts.begin())};
        // Windows does not marshal the RECT pointer of a toolbar message between processes, so the
        // buffer has to lie in the memory of the program and be read back afterwards.
        RemoteBlock block(bar, sizeof(RECT));
        if (!block.Valid()) return {};
        // No answer at all counts the same as a zero reply, which is how the toolbar reports
        // failure.
        if (!Send(bar, TB_GETITEMRECT, static_cast<WPARAM>(b.index), reinterpret_cast<LPARAM>(block.Address()))
                 .value_or(0))
            return {};
        block.Read(0, &b.rect, sizeof(RECT));
        return b;
    }
    return {};
}

HWND VisibleMenu(DWORD pid) { return FindWindowOf(pid, AllOf({ClassIs(L"#32768"), Visible()})); }

// The lParam values follow the Win32 key message layout: repeat count 1, and for the release also
// bits 30 and 31 (key was down, key goes up). Posting returns at once, so the pause gives the menu
// time to act before the next key.
void Key(HWND menu, WPARAM vk) {
    Post(menu, WM_KEYDOWN, vk, 1);
    Post(menu, WM_KEYUP, vk, 0xC0000001);
    Sleep(60);
}

// Runs each test on its own copy of the program with its own INI file. Launch comes first, as the
// helpers work on the process_ and main_ it sets. lang_ has to follow the language on screen,
// because the Language button is found by its translated caption.
class LanguageMenuE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
        archive_ = ShippedArchive();
        ASSERT_NE(archive_, nullptr);
        exe_ = CopyExe(L"Mnemora.exe");
        ASSERT_FALSE(exe_.empty());
        folder_ = exe_.substr(0, exe_.find_last_of(L'\\'));
        ini_ = IniBeside(exe_);
        // Starts in English, in step with the initial value of lang_.
        ASSERT_TRUE(WriteFileBytes(ini_, "[Program]\r\nlng=1\r\n"));
    }

    HWND Launch() {
        process_ = Process::Start(exe_, L"");
        if (!process_.Valid()) return nullptr;
        main_ = WaitForWindow(process_.Pid(), VisibleMainDialog(), kWindowMs);
        // WM_NULL does nothing in the window; an answer shows that its thread has got as far as
        // handling messages.
        if (main_) Send(main_, WM_NULL, 0, 0);
        return main_;
    }

    // Opens the popup under the bar button with this text; the popup window or null.
    HWND OpenPopup(const std::wstring& buttonText) {
        const BarButton b = FindBarButton(main_, buttonText);
        if (!b.bar) {
            ADD_FAILURE() << "no bar button \"" << Narrow(buttonText) << "\"";
            return nullptr;
        }
        SetForegroundWindow(main_);
        const int x = (b.rect.left + b.rect.right) / 2, y = (b.rect.top + b.rect.bottom) / 2;
        Post(b.bar, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        // Posted rather than sent: an open menu runs its own message loop, and a send could be
        // stuck until the menu closes. No button release follows, so the popup has to open on the
        // press alone.
        Post(b.bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        HWND menu = WaitForWindow(process_.Pid(), AllOf({ClassIs(L"#32768"), Visible()}), kChangeMs);
        if (!menu) ADD_FAILURE() << "no popup; windows:\n" << Describe(process_.Pid());
        return menu;
    }

    // Chooses the item `steps` below the first (Home) or above the last (End).
    bool ChooseFromLanguagePopup(WPARAM from, int steps, const std::wstring& shot = L"") {
        HWND menu = OpenPopup(Expected(CurrentLang(), kTextLanguage));
        if (!menu) return false;
        if (!shot.empty()) Screenshot(menu, shot);
        Key(menu, from);
        // Counts down from Home and up from any other start. VK_END with 1 step gives End, Up,
        // Return: the item above the last.
        for (int i = 0; i < steps; ++i) Key(menu, from == VK_HOME ? VK_DOWN : VK_UP);
        Key(menu, VK_RETURN);
        // True means the popup is gone, not that the chosen command has finished; callers wait for
        // its effect themselves.
        return WaitUntil([&] { return !VisibleMenu(process_.Pid()); }, kChangeMs);
    }
    // Uses the language index as the number of steps, so the popup must begin with the languages
    // in archive order: index 4 is Home, four times Down, Return. lang_ changes only after
    // success, so that the next call looks for the button under its new caption.
    bool ChooseLanguage(int index, const std::wstring& shot = L"") {
        if (!ChooseFromLanguagePopup(VK_HOME, index, shot)) return false;
        lang_ = index;
        return true;
    }

    int CurrentLang() const { return lang_; }
    std::wstring Tab(int i) { return TabText(GetDlgItem(main_, kTabs), i); }
    std::wstring Lng() { return IniValue(ini_, L"Program", L"lng"); }

    // Captions of the window, the tabs, the bar and the memory view all in this language.
    void ExpectWindowIn(int lang) {
        SCOPED_TRACE("language " + std::to_string(lang));
        EXPECT_EQ(Narrow(Tab(0)), Narrow(Expected(lang, kTextTabOptimization)));
        EXPECT_EQ(Narrow(Tab(1)), Narrow(Expected(lang, kTextTabInfo)));
        EXPECT_EQ(Narrow(ControlText(main_, kStart)), Narrow(Expected(lang, kTextStart)));
        EXPECT_EQ(Narrow(ControlText(main_, kLog)), Narrow(Expected(lang, kTextReady)));
        // MemoryViewCaptions calls ExpectedText with an id alone, so the language has to be in the
        // global before the loop.
        g_expectedLang = lang;
        for (const ControlCaption& c : MemoryViewCaptions(ExpectedText))
            EXPECT_EQ(Narrow(ControlText(main_, c.id)), Narrow(W(c.text.c_str()))) << "control " << c.id;
        const std::vector<std::wstring> buttons = AllButtonTexts(main_);
        for (int id : {67, 50, 90, kTextLanguage})
            EXPECT_NE(std::find(buttons.begin(), buttons.end(), Expected(lang, id)), buttons.end())
                << "no bar button \"" << Narrow(Expected(lang, id)) << "\" (text " << id << ")";
        const std::wstring exitText = Expected(lang, 7);
        // Looks for just the first three characters, anywhere in a button text, so the button may
        // carry more or different text after them: "E&xit" is searched as "E&x".
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                                [&](const std::wstring& t) { return t.find(exitText.substr(0, 3)) != std::wstring::npos; }))
            << "no exit button with \"" << Narrow(exitText) << "\"";
    }

    // A failed ASSERT leaves this helper but not the calling test, so it belongs at the end of a
    // test.
    void ExitWithZero() {
        ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0));
        auto code = process_.WaitExit(kExitMs);
        ASSERT_TRUE(code.has_value()) << "still running; windows:\n" << Describe(process_.Pid());
        EXPECT_EQ(*code, 0u);
    }

    const CLangArchive* archive_ = nullptr;
    std::wstring exe_, folder_, ini_;
    Process process_;
    HWND main_ = nullptr;
    int lang_ = CLangArchive::kEnglish;
};

TEST_F(LanguageMenuE2E, ChoosingGermanSwitchesAtOnceAndIsKeptForTheNextStart) {
    ASSERT_NE(Launch(), nullptr);
    ExpectWindowIn(CLangArchive::kEnglish);
    ASSERT_TRUE(ChooseLanguage(CLangArchive::kGerman, L"langmenu_popup_english"));
    // The menu closes before the switch is sure to be done; without this wait the checks below
    // could read the old captions.
    EXPECT_TRUE(WaitUntil([&] { return Tab(0) == Expected(0, kTextTabOptimization); }, kChangeMs))
        << Narrow(Tab(0));
    ExpectWindowIn(CLangArchive::kGerman);
    EXPECT_TRUE(WaitUntil([&] { return Lng() == L"0"; }, kChangeMs)) << Narrow(Lng());
    Screenshot(main_, L"langmenu_german");

    // The popup now has German checked; the picture shows it.
    HWND popup = OpenPopup(Expected(0, kTextLanguage));
    ASSERT_NE(popup, nullptr);
    Screenshot(popup, L"langmenu_popup_german");
    Key(popup, VK_ESCAPE);
    // The tray menu has the same window class, so a popup still open here would be taken for it in
    // the next step.
    ASSERT_TRUE(WaitUntil([&] { return !VisibleMenu(process_.Pid()); }, kChangeMs));

    // The tray menu speaks German too: the English exit key does nothing,
    // the German one ("&Beenden") ends the program.
    ASSERT_TRUE(Post(main_, kTrayCallback, kTrayIconId, WM_RBUTTONDOWN));
    HWND tray = WaitForWindow(process_.Pid(), AllOf({ClassIs(L"#32768"), Visible()}), kChangeMs);
    ASSERT_NE(tray, nullptr) << "no tray menu; windows:\n" << Describe(process_.Pid());
    Screenshot(tray, L"langmenu_tray_german");
    ASSERT_TRUE(Post(tray, WM_CHAR, 'x', 0x002D0001));
    // A menu that still had the English key would end the process within this time; a single check
    // right after the post would come too early to notice.
    EXPECT_TRUE(HoldsFor([&] { return process_.Running(); }, 1500)) << "\"x\" ended the German tray menu";
    ASSERT_TRUE(Post(tray, WM_CHAR, 'b', 0x00300001));
    // The old process must be gone before the second Launch, which replaces process_ and main_.
    auto code = process_.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "the tray menu's Beenden did not end it; windows:\n" << Describe(process_.Pid());
    EXPECT_EQ(*code, 0u);

    // The next start comes up in German.
    ASSERT_NE(Launch(), nullptr);
    lang_ = CLangArchive::kGerman;
    ExpectWindowIn(CLangArchive::kGerman);
    EXPECT_EQ(Narrow(Lng()), "0");
    ExitWithZero();
}

TEST_F(LanguageMenuE2E, EachLanguageInTurn) {
    ASSERT_NE(Launch(), nullptr);
    // Indexed by language number, not by the order of the loop: tags[1] is "en" although English
    // comes last.
    const char* const tags[] = {"de", "en", "ko", "fr", "zh_tw", "ru", "pt_br", "zh_cn", "ja"};
    // English last, so every step is a real change.
    for (int lang : {0, 2, 3, 4, 5, 6, 7, 8, 1}) {
        ASSERT_TRUE(ChooseLanguage(lang)) << "language " << lang;
        ASSERT_TRUE(WaitUntil([&] { return Tab(0) == Expected(lang, kTextTabOptimization); }, kChangeMs))
            << "language " << lang << ": " << Narrow(Tab(0));
        ExpectWindowIn(lang);
        EXPECT_TRUE(WaitUntil([&] { return Lng() == std::to_wstring(lang); }, kChangeMs)) << Narrow(Lng());
        EXPECT_FALSE(Screenshot(main_, L"langmenu_" + Widen(tags[lang])).empty());
    }
    ExitWithZero();
}

// --- Translator commands ------------------------------------------------------

// TMP and TEMP of the started program point into a fresh folder.
class TempFolderForChild {
public:
    // A new process inherits a copy of its parent's environment, so the variables are changed in
    // the test process itself. The object must live across the launch; restoring them later does
    // not reach the running program.
    explicit TempFolderForChild(const std::wstring& folder) {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t buf[MAX_PATH] = {};
            const DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
            saved_.push_back({name, n ? std::wstring(buf) : std::wstring(), n != 0});
            SetEnvironmentVariableW(name, folder.c_str());
        }
    }
    ~TempFolderForChild() {
        // A null value deletes the variable, so one that was not set before is unset again rather
        // than left empty.
        for (const auto& s : saved_) SetEnvironmentVariableW(s.name, s.had ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        const wchar_t* name;
        std::wstring value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// Input and result of FindTitled in one. The callback writes found only on a hit, so it has to be
// null before each enumeration.
struct TitleSearch {
    std::wstring part;
    DWORD except;
    HWND found = nullptr;
};
BOOL CALLBACK FindTitled(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<TitleSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Skips the windows of the process in except: the tested program itself must not count as the
    // one showing the file.
    if (pid != s->except && IsWindowVisible(hwnd) && TextOf(hwnd, 500).find(s->part) != std::wstring::npos) {
        s->found = hwnd;
        // Stops at the first hit. EnumWindows then returns FALSE as well, so callers look at found
        // and not at its return value.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK DescribeWindow(HWND hwnd, LPARAM lp) {
    if (!IsWindowVisible(hwnd)) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    *reinterpret_cast<std::string*>(lp) += "  [" + Narrow(ClassNameOf(hwnd)) + "] \"" + Narrow(TextOf(hwnd, 500)) +
                                           "\" pid " + std::to_string(pid) + "\n";
    return TRUE;
}

// Every visible top-level window, for failure messages.
std::string AllWindows() {
    std::string out;
    EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

// Text files open with Notepad, as on every Windows; a fresh Wine prefix
// lacks the ".txt" entry. Put in for the test and taken out again.
class TxtAssociation {
public:
    // An existing entry is left untouched. If the key cannot be created, created_ stays false and
    // the destructor removes nothing.
    TxtAssociation() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return;
        }
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
            ERROR_SUCCESS)
            return;
        created_ = disposition == REG_CREATED_NEW_KEY;
        static const wchar_t kClass[] = L"txtfile";
        // The null name sets the key's default value. The size is in bytes and includes the
        // terminating zero, as REG_SZ wants: 8 characters of 2 bytes make 16.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kClass), sizeof(kClass));
        RegCloseKey(key);
    }
    ~TxtAssociation() {
        if (created_) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
    }
    TxtAssociation(const TxtAssociation&) = delete;
    TxtAssociation& operator=(const TxtAssociation&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Classes\\.txt";
    bool created_ = false;
};

TEST_F(LanguageMenuE2E, TranslateWritesTheExportAndOpensIt) {
    TxtAssociation association;
    AppDataIniGuard appDataIni;  // inside its temporary folder the copy keeps its settings there
    const std::wstring temp = FreshWorkDir(L"langmenu-temp");
    const std::wstring file = temp + L"\\Mnemora_1.06_translate.txt";
    {
        // Scoped to the launch, so the test process has its own TMP and TEMP back before the
        // export is made.
        TempFolderForChild env(temp);
        ASSERT_NE(Launch(), nullptr);
    }
    // Translate: the item above the last.
    ASSERT_TRUE(ChooseFromLanguagePopup(VK_END, 1, L"langmenu_popup_translate"));
    // Waits for content and not just for the file to exist, as it may be seen while still empty.
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(file).value_or("").size() > 1000; }, kChangeMs))
        << "no export in " << Narrow(temp);
    const std::string bytes = *ReadFileBytes(file);
    // The UTF-16LE byte order mark. The text after it starts at byte 2, so a file of 1002 bytes
    // holds 500 characters.
    EXPECT_EQ(bytes.compare(0, 2, "\xFF\xFE"), 0);
    // The English header and a numbered line, in UTF-16LE.
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_NE(text.find(L"##=English\tEnglisch\r\n"), std::wstring::npos);
    // The leading line break ties the match to the start of a line; without it "113=" would match
    // too.
    EXPECT_NE(text.find(L"\r\n13=Start optimization\r\n"), std::wstring::npos);

    // The file was opened: a window of another program shows it.
    TitleSearch search{L"Mnemora_1.06_translate", process_.Pid()};
    EXPECT_TRUE(WaitUntil(
        [&] {
            search.found = nullptr;
            EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        kWindowMs))
        << "no window shows the export; windows:\n" << AllWindows();
    // The check above does not end the test when it fails, so the program is still closed properly
    // below and found may be null here.
    if (search.found) {
        Screenshot(search.found, L"langmenu_export_opened");
        Post(search.found, WM_CLOSE, 0, 0);
    }
    ExitWithZero();
}

BOOL CALLBACK CollectEdits(HWND child, LPARAM lp) {
    if (ClassNameOf(child) == L"Edit" && IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
    return TRUE;
}

TEST_F(LanguageMenuE2E, LoadThroughTheOpenDialogShowsTheReport) {
    const std::wstring file = folder_ + L"\\two_lines.txt";
    // Holds texts 7 and 9 and nothing else, so the other ids count as missing: the report must
    // list 13, and the first tab, text 40, must turn into "str:40?".
    ASSERT_TRUE(WriteFileBytes(file, "7=E&xit (test)\r\n9=Tray (test)\r\n"));
    ASSERT_NE(Launch(), nullptr);
    // Load: the last item.
    ASSERT_TRUE(ChooseFromLanguagePopup(VK_END, 0));
    // The main window is a dialog as well and has to be excluded, or it would be found at once.
    HWND dialog = WaitForWindow(
        process_.Pid(), [&](HWND h) { return h != main_ && IsWindowVisible(h) && DialogClass()(h); }, kWindowMs);
    ASSERT_NE(dialog, nullptr) << "no open dialog; windows:\n" << Describe(process_.Pid());
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_) << "the open dialog is not owned by the main window";
    std::vector<HWND> edits;
    // The dialog can be visible before its controls are, so the search is repeated. The callback
    // only appends, hence the clearing in each round.
    ASSERT_TRUE(WaitUntil(
        [&] {
            edits.clear();
            EnumChildWindows(dialog, CollectEdits, reinterpret_cast<LPARAM>(&edits));
            return !edits.empty();
        },
        kChangeMs))
        << "the open dialog has no name field";
    // Windows marshals the string of WM_SETTEXT between processes, so a pointer into the test's
    // own memory works here, unlike with the toolbar rectangle. The full path makes the dialog's
    // current folder irrelevant.
    ASSERT_TRUE(Send(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str())).has_value());
    Screenshot(dialog, L"langmenu_open_dialog");
    ASSERT_TRUE(ClickButton(dialog, IDOK));

    HWND report = WaitForWindow(process_.Pid(), AllOf({DialogClass(), Visible(), TitleIs(L"Translate")}), kWindowMs);
    ASSERT_NE(report, nullptr) << "no report box; windows:\n" << Describe(process_.Pid());
    const std::wstring shown = MessageBoxText(report);
    // Searching backwards from position 0 can match at the very start only, so this means "begins
    // with".
    EXPECT_EQ(shown.rfind(L"1 %", 0), 0u) << Narrow(shown);
    EXPECT_NE(shown.find(L"miss:"), std::wstring::npos) << Narrow(shown);
    // A missing text is listed with its id and its English wording.
    EXPECT_NE(shown.find(L"13=Start optimization"), std::wstring::npos) << Narrow(shown);
    // The whole box is on the screen: the long id list wraps.
    RECT box{};
    GetWindowRect(report, &box);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, GetSystemMetrics(SM_CXSCREEN));
    Screenshot(report, L"langmenu_report");
    ASSERT_TRUE(ClickButton(report, IDOK));

    // From now on the window shows the loaded texts, and the ids it lacks.
    EXPECT_TRUE(WaitUntil([&] { return Tab(0) == L"str:40?"; }, kChangeMs)) << Narrow(Tab(0));
    const std::vector<std::wstring> buttons = AllButtonTexts(main_);
    // Searches within the button texts, as the exit button may show more than text 7 itself.
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](const std::wstring& t) { return t.find(L"E&xit (test)") != std::wstring::npos; }));
    Screenshot(main_, L"langmenu_test_mode");
    ExitWithZero();
}

}  // namespace
