/*
 * Answers the installer's questions about the system through one replaceable object. Callers go
 * through InstallEnv(), which returns the system's answers until SetInstallEnv puts another object
 * in place. InstallShellFolders asks the same way, so a replacement decides its folders too.
 */
#include "installer/install_env_win.h"

#include <shlobj.h>

#include "framework/dlg_base_win.h"
#include "framework/elevation_win.h"
#include "settings/admin_test_win.h"

namespace {

DriveKind KindOf(UINT type) {
    switch (type) {
    case DRIVE_REMOVABLE: return DriveKind::Removable;
    case DRIVE_FIXED: return DriveKind::Fixed;
    case DRIVE_REMOTE: return DriveKind::Remote;
    case DRIVE_CDROM: return DriveKind::CdRom;
    case DRIVE_RAMDISK: return DriveKind::RamDisk;
    case DRIVE_NO_ROOT_DIR: return DriveKind::NoRoot;
    default: return DriveKind::Unknown;
    }
}

class CSystemInstallEnv final : public IInstallEnv {
public:
    // The settings' tests, asked once per process.
    bool IsAdminHkcr() override { return ::IsAdminHkcr(); }
    // The leading :: picks the free function; without it the method would call itself.
    bool IsAdminHklm() override { return ::IsAdminHklm(); }
    bool RunsElevated() override { return RunsElevatedAboveShell(); }
    std::wstring ShellFolder(int csidl) override {
        wchar_t buf[MAX_PATH] = {};
        // FALSE asks for the path without creating the folder.
        if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE)) return {};
        return buf;
    }
    std::wstring TempFolder() override {
        wchar_t buf[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        // A result above MAX_PATH is the size needed and not a length, so it gives an empty
        // string, as does a failure (0). The loop below turns "C:\Temp\" into "C:\Temp" but leaves
        // "C:\" whole, because "C:" would mean the current folder of that drive.
        std::wstring t(buf, n <= MAX_PATH ? n : 0);
        while (t.size() > 3 && t.back() == L'\\') t.pop_back();
        return t;
    }
    std::vector<DriveInfo> Drives() override {
        wchar_t buf[255] = {};
        const DWORD n = GetLogicalDriveStringsW(255, buf);
        std::vector<DriveInfo> out;
        // On failure or a list too long for the buffer the result is empty. 26 roots of 4
        // characters each, such as "C:\" with its terminator, plus the final one make 105, which
        // fits.
        if (n == 0 || n >= 255) return out;
        // The roots lie one after another, each ended by a null; an empty one ends the list.
        for (const wchar_t* p = buf; *p; p += wcslen(p) + 1) {
            DriveInfo d;
            d.root.assign(reinterpret_cast<const char16_t*>(p), wcslen(p));
            d.kind = KindOf(GetDriveTypeW(p));
            out.push_back(d);
        }
        return out;
    }
    TimeZoneAnswer TimeZone(long* bias) override {
        TIME_ZONE_INFORMATION tz{};
        // The bias handed out leaves out the daylight shift: a zone one hour ahead of UTC gives
        // -60 in summer as well. The return value tells which half of the year applies.
        const DWORD r = GetTimeZoneInformation(&tz);
        *bias = tz.Bias;
        if (r == TIME_ZONE_ID_STANDARD) return TimeZoneAnswer::Standard;
        if (r == TIME_ZONE_ID_DAYLIGHT) return TimeZoneAnswer::Daylight;
        if (r == TIME_ZONE_ID_UNKNOWN) return TimeZoneAnswer::Unknown;
        return TimeZoneAnswer::Failed;
    }
    std::wstring ExePath() override { return OwnExePath(); }
    int Ask(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override {
        // With a null caption MessageBoxW shows its default title; an empty string would leave the
        // title blank.
        return MessageBoxW(owner, text.c_str(), caption.empty() ? nullptr : caption.c_str(), flags);
    }
};

CSystemInstallEnv g_system;
IInstallEnv* g_env = &g_system;

}  // namespace

IInstallEnv& InstallEnv() { return *g_env; }
// The pointer is borrowed, so env must live until it is replaced. The swap has no lock.
void SetInstallEnv(IInstallEnv* env) { g_env = env ? env : &g_system; }

ShellFolders InstallShellFolders(bool allUsers) {
    IInstallEnv& env = InstallEnv();
    auto get = [&env](int csidl) {
        const std::wstring f = env.ShellFolder(csidl);
        // On Windows wchar_t and char16_t are both 16 bits wide, so the characters are copied
        // unchanged. An unknown folder stays empty.
        return std::u16string(reinterpret_cast<const char16_t*>(f.data()), f.size());
    };
    ShellFolders s;
    s.desktop = get(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP);
    s.programs = get(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
    s.startMenu = get(allUsers ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
    return s;
}
