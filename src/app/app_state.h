#pragma once
// Application-wide state. Portable: handles are kept as opaque pointers so
// the core can carry the record without the platform headers.
#include <cstdint>
#include <string>

inline constexpr char16_t kProductName[] = u"Mnemora";

struct AppState {
    // Start-up and command line
    std::u16string ProductName = kProductName;  // INI section and activation message name
    void* Instance = nullptr;              // HINSTANCE of the exe
    std::u16string CommandLine;            // as received by the entry
    int DefaultLanguageIndex = 1;          // 0 on German systems, else 1
    uint32_t ActivationMessage = 0;        // registered window message "Mnemora"
    void* InstanceMutex = nullptr;         // HANDLE of the single-instance mutex
    bool MiniBrowserMode = false;
    bool StartToTrayToken = false;         // "-bg"
    std::u16string IniPath;                // "-ini:" value
    int InstallerLanguage = -1;            // "m_lang_id:" value, -1 = none
    bool ForAllUsers = false;              // "forall"
    bool InstallMode = false;
    bool UninstallMode = false;
    bool PortableInstallMode = false;
    std::u16string UninstallPath;          // "-?UNPATH:" value

    // Autostart and administrator rights
    bool AutostartEnabled = false;         // this user's Run value exists
    int IsAdminCache = -1;                 // IsAdminHklm: -1 until asked, then 0 or 1
    int IsAdminHkcrCache = -1;             // IsAdminHkcr: the same
};

AppState& App();
