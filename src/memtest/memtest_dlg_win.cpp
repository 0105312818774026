/*
 * Runs the memory test dialog on the GUI thread while a worker object does the testing on its own
 * thread. The start button reads the inputs and begins a run, a timer then polls the worker's
 * progress, and the worker's done message brings the verdict, the error list and the report
 * buttons. The dialog object lives in g_dialog from the opening call until the window's last
 * message, and one worker serves all runs of that window. The result is read from the worker, so
 * copying and saving are possible only between the end of one run and the start of the next.
 */
#include "memtest/memtest_dlg_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <memory>
#include <string>

#include "app/app_module_win.h"
#include "app/msg_loop_win.h"
#include "framework/dlg_base_win.h"
#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "memtest/memtest_memory_win.h"
#include "memtest/memtest_progress_text.h"
#include "memtest/memtest_worker_win.h"
#include "memtest/memtest_ids.h"

namespace {

constexpr UINT kDoneMessage = WM_APP + 46;
constexpr UINT_PTR kTimerId = 46250;
constexpr int kTextResume = 11;
constexpr int kTextMB = 190;
constexpr int kTextSaveFailed = 561;

std::wstring Text(int id) {
    const char16_t* s = LangText(id);
    return s ? Ws(s) : std::wstring();
}

// The buffer has one character more than the text for the terminator that GetWindowTextW writes;
// the final resize cuts it off again.
std::wstring ItemText(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    const int n = GetWindowTextLengthW(item);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(item, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Reads the leading digits only: "12abc" gives 12, an empty field 0. The loop ends once the value
// exceeds 2^40, so the multiplication cannot overflow 64 bits; the callers bring an oversized
// value down to their own limits.
uint64_t ItemNumber(HWND dlg, int id) {
    const std::wstring s = ItemText(dlg, id);
    uint64_t v = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9') break;
        v = v * 10 + static_cast<uint64_t>(c - L'0');
        if (v > (uint64_t{1} << 40)) break;
    }
    return v;
}

class CMemTestDlg : public CMessageFilter {
public:
    CMemTestDlg() = default;
    ~CMemTestDlg() = default;

    HWND Create(HWND owner, int zoomLevel);
    HWND Window() const { return m_window; }
    // A modeless dialog gets its keyboard handling (Tab, Enter, Esc) only when the message loop
    // offers it each message through IsDialogMessageW.
    bool PreTranslateMessage(MSG* msg) override {
        return m_window && IsDialogMessageW(m_window, msg);
    }

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void OnCommand(int id);
    void StartOrStop();
    void OnTick();
    void OnDone();
    void ShowInputs(bool enabled);
    void CopyResult();
    void SaveResult();
    std::u16string Report() const;

    HWND m_window = nullptr;
    HWND m_owner = nullptr;
    int m_zoom = 0;
    // Made in OnInit, which needs the window for the done message, and destroyed in WM_DESTROY; it
    // keeps the last run's result in between.
    std::unique_ptr<CMemTestWorker> m_worker;
    // True from OnDone until the next run has really started; copy and save depend on it.
    bool m_haveResult = false;
    // Set only when a message loop took the filter, so that WM_DESTROY removes exactly what Create
    // added.
    bool m_registered = false;
};

std::unique_ptr<CMemTestDlg> g_dialog;

// WM_INITDIALOG arrives inside CreateDialogParamW, so owner and zoom must be stored before that
// call for OnInit to use them.
HWND CMemTestDlg::Create(HWND owner, int zoomLevel) {
    m_owner = owner;
    m_zoom = zoomLevel;
    m_window = CreateDialogParamW(Module().Instance(), MAKEINTRESOURCEW(IDD_MEMTEST), owner, Proc,
                                  reinterpret_cast<LPARAM>(this));
    if (!m_window) return nullptr;
    if (CMsgLoop* loop = Module().GetMessageLoop()) {
        loop->AddMessageFilter(this);
        m_registered = true;
    }
    ShowWindow(m_window, SW_SHOW);
    return m_window;
}

// The object's pointer travels in lParam of WM_INITDIALOG and is kept in DWLP_USER. Messages that
// come earlier find a null pointer there, hence the checks of self.
INT_PTR CALLBACK CMemTestDlg::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CMemTestDlg*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            self = reinterpret_cast<CMemTestDlg*>(lParam);
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            self->m_window = hwnd;
            self->OnInit();
            return TRUE;
        case WM_COMMAND:
            if (self) self->OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_TIMER:
            if (self && wParam == kTimerId) self->OnTick();
            return TRUE;
        case kDoneMessage:
            if (self) self->OnDone();
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return TRUE;
        case WM_DESTROY:
            if (self) {
                // The timer ends before the worker is destroyed, because OnTick uses m_worker
                // without checking it.
                KillTimer(hwnd, kTimerId);
                // The test stops at its next slice; the worker waits for it and frees the memory.
                if (self->m_worker) self->m_worker->Stop();
                self->m_worker.reset();
                if (self->m_registered)
                    if (CMsgLoop* loop = Module().GetMessageLoop()) loop->RemoveMessageFilter(self);
                self->m_window = nullptr;
            }
            return TRUE;
        case WM_NCDESTROY:
            // Deletes the object itself, so self must not be used after this line. It waits for
            // WM_NCDESTROY because WM_DESTROY still needs the members.
            if (self && g_dialog.get() == self) g_dialog.reset();
            return FALSE;
        default: return FALSE;
    }
}

void CMemTestDlg::OnInit() {
    SetWindowTextW(m_window, Text(kTextMemTestTitle).c_str());
    const struct {
        int id, text;
    } labels[] = {
        {IDC_MT_SIZE_LABEL, 522}, {IDC_MT_PASSES_LABEL, 527}, {IDC_MT_STOP_ON_ERROR, 528}, {IDC_MT_START, 529},
        {IDC_MT_PAUSE, 562},      {IDC_MT_COPY, 531},         {IDC_MT_SAVE, 532},          {IDC_MT_CLOSE, 548},
    };
    for (const auto& l : labels) SetDlgItemTextW(m_window, l.id, Text(l.text).c_str());
    SetDlgItemTextW(m_window, IDC_MT_SET_LABEL, (Text(kTextMemTestSet) + L":").c_str());
    HWND set = GetDlgItem(m_window, IDC_MT_SET);
    for (int t : {524, 525, 526}) SendMessageW(set, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(t).c_str()));
    // Preselects the middle entry; StartOrStop maps index 0 to Quick, 1 to Standard and 2 to Full,
    // so the order of the added texts must match.
    SendMessageW(set, CB_SETCURSEL, 1, 0);

    const MemTestRoom room = QueryMemTestRoom();
    SetDlgItemTextW(m_window, IDC_MT_SIZE, std::to_wstring(MemTestClampMB(0, room)).c_str());
    SetDlgItemTextW(m_window, IDC_MT_SIZE_MAX,
                    (Text(558) + L" " + std::to_wstring(MemTestMaxMB(room)) + L" " + Text(kTextMB)).c_str());
    SetDlgItemTextW(m_window, IDC_MT_PASSES, L"1");
    SendDlgItemMessageW(m_window, IDC_MT_PASSES, EM_LIMITTEXT, 3, 0);
    // The range is in thousandths, the unit of the permille value that OnTick sets.
    SendDlgItemMessageW(m_window, IDC_MT_PROGRESS, PBM_SETRANGE32, 0, 1000);

    HWND list = GetDlgItem(m_window, IDC_MT_LIST);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const struct {
        int text, width;
    } cols[] = {{535, 70}, {536, 78}, {537, 78}, {538, 78}, {534, 70}, {539, 30}, {540, 30}, {541, 40}};
    // Widths are dialog units, which MapDialogRect turns into pixels for the dialog's font: with a
    // horizontal base unit of 6 pixels, 70 becomes 70 * 6 / 4 = 105. The column order must match
    // the cells that OnDone fills.
    for (int i = 0; i < 8; ++i) {
        std::wstring t = Text(cols[i].text);
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = t.data();
        RECT r{0, 0, cols[i].width, 8};
        MapDialogRect(m_window, &r);
        c.cx = r.right;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
    m_worker = std::make_unique<CMemTestWorker>(m_window, kDoneMessage);
    if (m_zoom > 0) ApplyTemplateZoom(m_window, IDD_MEMTEST, ZoomPercent(m_zoom));
    CenterOverOwner(m_window, m_owner);
}

// Proc passes the id without the notification code, so changes in the edit fields and the combo
// box arrive here too and end in the default case.
void CMemTestDlg::OnCommand(int id) {
    switch (id) {
        case IDC_MT_START: StartOrStop(); break;
        case IDC_MT_PAUSE:
            if (m_worker && m_worker->IsRunning()) {
                const bool pause = !m_worker->IsPaused();
                m_worker->SetPaused(pause);
                SetDlgItemTextW(m_window, IDC_MT_PAUSE, Text(pause ? kTextResume : 562).c_str());
            }
            break;
        case IDC_MT_COPY: CopyResult(); break;
        case IDC_MT_SAVE: SaveResult(); break;
        case IDC_MT_CLOSE:
        // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, and the second
        // deletes this object; nothing after the call may touch a member.
        case IDCANCEL: DestroyWindow(m_window); break;
        default: break;
    }
}

// Switches between the idle state (true) and the running state (false). Set m_haveResult before
// calling, since copy and save are enabled from it. The start button changes only its caption
// here; OnDone enables it.
void CMemTestDlg::ShowInputs(bool enabled) {
    for (int id : {IDC_MT_SIZE, IDC_MT_SET, IDC_MT_PASSES, IDC_MT_STOP_ON_ERROR})
        EnableWindow(GetDlgItem(m_window, id), enabled);
    EnableWindow(GetDlgItem(m_window, IDC_MT_PAUSE), !enabled);
    EnableWindow(GetDlgItem(m_window, IDC_MT_COPY), enabled && m_haveResult);
    EnableWindow(GetDlgItem(m_window, IDC_MT_SAVE), enabled && m_haveResult);
    SetDlgItemTextW(m_window, IDC_MT_START, Text(enabled ? 529 : 530).c_str());
    // A run can end while paused, with the button still offering to resume, so its caption is
    // reset each time.
    SetDlgItemTextW(m_window, IDC_MT_PAUSE, Text(562).c_str());
}

// One button serves both purposes. During a run it only requests the stop, and the dialog returns
// to idle when the done message arrives. Otherwise it brings the inputs into range, writes the
// values really used back into the fields and begins a run.
void CMemTestDlg::StartOrStop() {
    if (m_worker->IsRunning()) {
        m_worker->Stop();
        EnableWindow(GetDlgItem(m_window, IDC_MT_START), FALSE);  // until the worker has finished
        return;
    }
    const MemTestRoom room = QueryMemTestRoom();
    const uint64_t mb = MemTestClampMB(ItemNumber(m_window, IDC_MT_SIZE), room);
    SetDlgItemTextW(m_window, IDC_MT_SIZE, std::to_wstring(mb).c_str());
    if (mb == 0) {
        SetDlgItemTextW(m_window, IDC_MT_STATUS, Text(kTextMemTestNotAllocated).c_str());
        return;
    }
    MemTestConfig cfg;
    const LRESULT set = SendDlgItemMessageW(m_window, IDC_MT_SET, CB_GETCURSEL, 0, 0);
    cfg.set = set == 0 ? MemTestSet::Quick : set == 2 ? MemTestSet::Full : MemTestSet::Standard;
    // The field takes three characters, so 999 can be typed; it becomes 100 here.
    cfg.passes = static_cast<unsigned>(std::min<uint64_t>(ItemNumber(m_window, IDC_MT_PASSES), 100));
    SetDlgItemTextW(m_window, IDC_MT_PASSES, std::to_wstring(cfg.passes).c_str());
    cfg.stopAtFirstError = IsDlgButtonChecked(m_window, IDC_MT_STOP_ON_ERROR) == BST_CHECKED;
    // The last run's thread posts its end just before it returns.
    for (int i = 0; i < 40 && m_worker->ThreadHandle(); ++i) Sleep(25);
    // The wait above lasts at most 40 * 25 ms, one second, and blocks the GUI thread meanwhile.
    // Any answer but Started returns before the list and m_haveResult are cleared, so the last
    // result stays on show.
    switch (m_worker->Begin(mb * kMemTestMiB, cfg)) {
        case CMemTestWorker::StartResult::PassRunning:
            SetDlgItemTextW(m_window, IDC_MT_STATUS, Text(555).c_str());
            return;
        case CMemTestWorker::StartResult::Busy: return;
        case CMemTestWorker::StartResult::Started: break;
    }
    m_haveResult = false;
    SendDlgItemMessageW(m_window, IDC_MT_LIST, LVM_DELETEALLITEMS, 0, 0);
    SendDlgItemMessageW(m_window, IDC_MT_PROGRESS, PBM_SETPOS, 0, 0);
    SetDlgItemTextW(m_window, IDC_MT_STATUS, Text(559).c_str());
    SetDlgItemTextW(m_window, IDC_MT_ERRORS, L"");
    ShowInputs(false);
    SetTimer(m_window, kTimerId, 250, nullptr);
}

void CMemTestDlg::OnTick() {
    const MemTestProgress& p = m_worker->Progress();
    const uint64_t elapsedMs = GetTickCount64() - m_worker->StartTick();
    if (p.pass.load() == 0) return;  // still allocating and locking
    const MemTestProgressView v = MemTestProgressOf(p, m_worker->Config().passes, elapsedMs);
    SendDlgItemMessageW(m_window, IDC_MT_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(v.permille), 0);
    SetDlgItemTextW(m_window, IDC_MT_STATUS, Ws(MemTestProgressLine(v, LangText)).c_str());
    SetDlgItemTextW(m_window, IDC_MT_ERRORS, (Text(kTextMemTestErrorList) + L": " + std::to_wstring(v.errors)).c_str());
}

// The order matters: the timer stops first, a last OnTick brings the bar and figures up to date,
// and only then is the status line overwritten with the verdict. A later tick would replace the
// verdict with a progress line.
void CMemTestDlg::OnDone() {
    KillTimer(m_window, kTimerId);
    OnTick();
    const MemTestResult& r = m_worker->Result();
    const MemVerdict verdict = MemTestVerdictOf(m_worker->Area(), r);
    std::wstring status = Ws(MemVerdictText(verdict, LangText));
    // The verdict is a single value, so a failure in memory that was not locked gets the second
    // fact appended.
    if (verdict == MemVerdict::Failed && !m_worker->Area().locked) status += L" - " + Text(kTextMemTestNotLocked);
    SetDlgItemTextW(m_window, IDC_MT_STATUS, status.c_str());
    SetDlgItemTextW(m_window, IDC_MT_ERRORS,
                    (Text(kTextMemTestErrorList) + L": " + std::to_wstring(r.errorCount)).c_str());
    if (verdict == MemVerdict::Passed) SendDlgItemMessageW(m_window, IDC_MT_PROGRESS, PBM_SETPOS, 1000, 0);
    HWND list = GetDlgItem(m_window, IDC_MT_LIST);
    // Redrawing is off while rows are added, so that a long error list is painted once and not row
    // by row.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    int row = 0;
    for (const MemTestError& e : r.errors) {
        const std::wstring cells[] = {Ws(MemHex(e.offset)), Ws(MemHex(e.expected)), Ws(MemHex(e.actual)),
                                      Ws(MemHex(e.mask)),   Ws(MemTestErrorCells(e).pattern),
                                      std::to_wstring(e.pass), std::to_wstring(e.thread),
                                      Ws(MemTestErrorCells(e).seconds)};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        // The structure wants a non-const pointer, but the list only reads the text for these
        // messages. Cell 0 creates the row; cells 1 to 7 then fill its subitems.
        item.pszText = const_cast<wchar_t*>(cells[0].c_str());
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int c = 1; c < 8; ++c) {
            item.iSubItem = c;
            item.pszText = const_cast<wchar_t*>(cells[c].c_str());
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
        ++row;
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Set after every run, cancelled ones included, and before ShowInputs, which enables copy and
    // save from it.
    m_haveResult = true;
    ShowInputs(true);
    EnableWindow(GetDlgItem(m_window, IDC_MT_START), TRUE);
}

std::u16string CMemTestDlg::Report() const {
    return MemTestReportText(m_worker->Area(), m_worker->Config(), m_worker->Result(), LangText);
}

// The text is built before the clipboard is opened, which keeps other programs locked out only
// briefly.
void CMemTestDlg::CopyResult() {
    if (!m_haveResult) return;
    const std::u16string text = Report();
    if (!OpenClipboard(m_window)) return;
    EmptyClipboard();
    // The terminator is counted: 100 characters take 202 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* p = GlobalLock(mem)) {
            memcpy(p, text.c_str(), bytes);
            GlobalUnlock(mem);
            // After a successful call the system owns the block; it may be freed here only when
            // the call failed.
            if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
        } else {
            GlobalFree(mem);
        }
    }
    CloseClipboard();
}

void CMemTestDlg::SaveResult() {
    if (!m_haveResult) return;
    wchar_t path[MAX_PATH * 4] = L"memtest.txt";
    // The filter is a list of null-separated strings ended by two nulls. The nulls are added as
    // counted strings, because a literal would end at the first one.
    const std::wstring filter = Text(560) + L" (*.txt)" + std::wstring(1, L'\0') + L"*.txt" + std::wstring(2, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_window;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(std::size(path));
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return;
    // The three bytes are the UTF-8 byte order mark, by which editors recognise the encoding.
    const std::string utf8 = "\xEF\xBB\xBF" + MemTestUtf8(Report());
    if (!WriteWholeFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size())))
        MessageBoxW(m_window, (Text(kTextSaveFailed) + L"\n" + path).c_str(), Text(kTextMemTestTitle).c_str(),
                    MB_OK | MB_ICONERROR);
}

}  // namespace

// With a dialog already open, owner and zoomLevel are ignored and the existing window is raised. A
// failed creation clears g_dialog, so the next call starts afresh.
HWND ShowMemTestDialog(HWND owner, int zoomLevel) {
    if (g_dialog && g_dialog->Window()) {
        ShowWindow(g_dialog->Window(), SW_RESTORE);
        SetForegroundWindow(g_dialog->Window());
        return g_dialog->Window();
    }
    g_dialog = std::make_unique<CMemTestDlg>();
    HWND w = g_dialog->Create(owner, zoomLevel);
    if (!w) g_dialog.reset();
    return w;
}

HWND MemTestDialogWindow() { return g_dialog ? g_dialog->Window() : nullptr; }
