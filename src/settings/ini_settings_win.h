#pragma once
// The program's INI file: where it lives, its UTF-16LE encoding and typed
// access through the system's profile functions. One per process.
#include <string>

// Facts the location rules start from. FromSystem() fills them from the
// running process; tests pass their own folders.
struct IniLocationInputs {
    std::wstring ExePath;        // full path of the executable
    std::wstring TempFolder;     // system temporary folder
    std::wstring AppDataFolder;  // user's application-data folder (without the product folder)
    std::wstring IniArgument;    // "-ini:" value from the command line, may be empty
    static IniLocationInputs FromSystem();
};

class CIniSettings {
public:
    static void Init();
    static void Init(const IniLocationInputs& in);

    static int ReadInt(const wchar_t* section, const wchar_t* key, int def);
    static void WriteInt(const wchar_t* section, const wchar_t* key, int value);
    // The buffer's current content is the default; at most 1023 characters are returned.
    static void ReadString(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int capacity);
    static void WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text);

    // Section "Program".
    static int ReadProgramInt(const wchar_t* key, int def) { return ReadInt(kProgram, key, def); }
    static void WriteProgramInt(const wchar_t* key, int value) { WriteInt(kProgram, key, value); }
    static void ReadProgramString(const wchar_t* key, wchar_t* buffer, int capacity) {
        ReadString(kProgram, key, buffer, capacity);
    }
    static void WriteProgramString(const wchar_t* key, const wchar_t* text) { WriteString(kProgram, key, text); }

    static const std::wstring& Path();
    static bool IsPortable();
    // The installer points the store at the installed copy's file while it works.
    static void SetPath(const std::wstring& path);

    static constexpr const wchar_t* kProgram = L"Program";
    static constexpr const wchar_t* kProduct = L"Mnemora";
    static constexpr int kMaxText = 1024;  // characters including the terminator

private:
    static void PrepareEncoding();
};

// The "-ini:" value made absolute against the current folder, so that a later
// change of that folder (or the profile functions' own default, the Windows
// folder) cannot move the file. Values the location rules ignore stay as they are.
std::u16string AbsoluteIniArgument(const std::u16string& argument);
