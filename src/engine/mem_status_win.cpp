/*
 * Reads the system's memory figures and formats numbers by locale. ResolvePerformanceInfo stores
 * the address of the performance call, and QueryMemStatus uses it, or falls back to the global
 * memory status while the address is null. The formatting functions narrow down step by step to
 * FormatNumberForLocale, which does the work.
 */
#include "engine/mem_status_win.h"

#include <psapi.h>

#include <atomic>
#include <cwchar>
#include <vector>

#include "framework/system_library_win.h"
#include "framework/wstr_win.h"

namespace {

using GetPerformanceInfoFn = BOOL(WINAPI*)(PPERFORMANCE_INFORMATION, DWORD);
// Atomic because threads may query while it is read; null selects the fallback.
std::atomic<GetPerformanceInfoFn> g_getPerformanceInfo{nullptr};

// Never returns 0, since the fallback divides by it.
size_t SystemPageSize() {
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    return si.dwPageSize ? si.dwPageSize : 4096;
}

// Parsing stops at the first non-digit, so "3;2;0" gives 3. The buffer starts zeroed, so a failed
// lookup gives 0.
int LocaleInt(LCID locale, LCTYPE type) {
    wchar_t buf[19] = {};
    GetLocaleInfoW(locale, type, buf, 19);
    return static_cast<int>(std::wcstol(buf, nullptr, 10));  // leading number only
}

}  // namespace

void ResolvePerformanceInfo() {
    // A repeated call changes nothing once the address is known; after a failure it tries again.
    if (g_getPerformanceInfo.load()) return;
    HMODULE psapi = LoadSystemLibrary(L"PSAPI.dll");
    if (!psapi) return;
    g_getPerformanceInfo.store(
        reinterpret_cast<GetPerformanceInfoFn>(reinterpret_cast<void*>(GetProcAddress(psapi, "GetPerformanceInfo"))));
}

void QueryMemStatusFromGlobalStatus(MemStatus& out) {
    // Clears everything first, so that the fields this source cannot supply, such as the kernel
    // and handle figures, read as 0.
    out = MemStatus{};
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    GlobalMemoryStatusEx(&ms);
    const size_t page = SystemPageSize();
    out.cb = sizeof(PERFORMANCE_INFORMATION);
    out.PageSize = page;
    // Byte counts become pages to match the other source: 8 GiB at 4096 bytes gives 2097152. A
    // failed call leaves ms zeroed and the total at 0, which the load functions accept.
    out.PhysicalTotal = static_cast<size_t>(ms.ullTotalPhys / page);
    out.PhysicalAvailable = static_cast<size_t>(ms.ullAvailPhys / page);
    out.CommitLimit = static_cast<size_t>(ms.ullTotalPageFile / page);
    // The call gives the limit and what is left of it, so the charge is their difference.
    out.CommitTotal = static_cast<size_t>((ms.ullTotalPageFile - ms.ullAvailPageFile) / page);
}

void QueryMemStatus(MemStatus& out) {
    GetPerformanceInfoFn fn = g_getPerformanceInfo.load(std::memory_order_relaxed);
    if (!fn) {
        QueryMemStatusFromGlobalStatus(out);
        return;
    }
    // Zeroed because the result of the call is not checked; a field it does not fill reads as 0.
    PERFORMANCE_INFORMATION pi{};
    pi.cb = sizeof pi;
    fn(&pi, sizeof pi);
    out.cb = pi.cb;
    out.CommitTotal = pi.CommitTotal;
    out.CommitLimit = pi.CommitLimit;
    out.CommitPeak = pi.CommitPeak;
    out.PhysicalTotal = pi.PhysicalTotal;
    out.PhysicalAvailable = pi.PhysicalAvailable;
    out.SystemCache = pi.SystemCache;
    out.KernelTotal = pi.KernelTotal;
    out.KernelPaged = pi.KernelPaged;
    out.KernelNonpaged = pi.KernelNonpaged;
    out.PageSize = pi.PageSize;
    out.HandleCount = pi.HandleCount;
    out.ProcessCount = pi.ProcessCount;
    out.ThreadCount = pi.ThreadCount;
}

void QueryPhysMem(PhysMemSnapshot& out) {
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    GlobalMemoryStatusEx(&ms);
    out = MakePhysMemSnapshot(ms.ullTotalPhys, ms.ullAvailPhys);
}

std::u16string FormatNumberForLocale(LCID locale, std::u16string_view digits, int numDigits, bool grouped) {
    // These separators stay in use when the locale lookup fails.
    wchar_t decimalSep[19] = L",";
    wchar_t thousandSep[19] = L".";
    wchar_t buf[19];
    if (GetLocaleInfoW(locale, LOCALE_SDECIMAL, buf, 19)) wcscpy(decimalSep, buf);
    if (grouped && GetLocaleInfoW(locale, LOCALE_STHOUSAND, buf, 19)) wcscpy(thousandSep, buf);

    NUMBERFMTW fmt{};
    fmt.NumDigits = static_cast<UINT>(numDigits);
    fmt.LeadingZero = static_cast<UINT>(LocaleInt(locale, LOCALE_ILZERO));
    fmt.Grouping = static_cast<UINT>(LocaleInt(locale, LOCALE_SGROUPING));
    fmt.NegativeOrder = static_cast<UINT>(LocaleInt(locale, LOCALE_INEGNUMBER));
    fmt.lpDecimalSep = decimalSep;
    // Ungrouped output keeps the locale's grouping but puts an empty separator between the groups,
    // so 1234567 stays in one piece.
    wchar_t noSep[1] = L"";
    fmt.lpThousandSep = grouped ? thousandSep : noSep;

    std::wstring input = Ws(digits);
    // Leaves room for separators and decimals: 7 digits get 3 * 7 + 100 = 121 characters.
    std::vector<wchar_t> out(3 * input.size() + 100);
    int n = GetNumberFormatW(locale, 0, input.c_str(), &fmt, out.data(), static_cast<int>(out.size() - 1));
    if (n <= 0) return std::u16string(digits);
    return std::u16string(U(out.data()));
}

std::u16string FormatNumberLocale(std::u16string_view digits, int numDigits, bool grouped) {
    return FormatNumberForLocale(LOCALE_USER_DEFAULT, digits, numDigits, grouped);
}

// DecimalDigits supplies the bare digits GetNumberFormatW expects, with no separators in them yet.
std::u16string FormatUInt64(uint64_t value, int numDigits, bool grouped) {
    return FormatNumberLocale(DecimalDigits(value), numDigits, grouped);
}
