#pragma once
// The Language popup's commands: switching the interface language, the
// translation export for translators and loading a translation back to
// check it. What reaches outside (questions, messages, the temporary
// folder, opening a file, the open dialog) goes through a replaceable shell
// so tests can answer and record instead.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CLangArchive;

class CTranslationShell {
public:
    virtual ~CTranslationShell() = default;
    // Yes/No question; true for Yes.
    virtual bool Ask(HWND owner, const std::wstring& text, const std::wstring& caption);
    virtual void Tell(HWND owner, const std::wstring& text, const std::wstring& caption);
    // The temporary folder with its final "\", empty when unknown.
    virtual std::wstring TempFolder();
    // Opens a file with its associated program; true when it started.
    virtual bool Open(const std::wstring& path);
    // The file picked in the open dialog; empty when cancelled.
    virtual std::wstring ChooseFile(HWND owner);
};

// The shell in use; nullptr puts the real one back.
void SetTranslationShell(CTranslationShell* shell);
CTranslationShell& TranslationShell();

enum class ExportOutcome {
    Written,       // a fresh file was written and opened
    Unchanged,     // the file already held exactly this export; opened
    KeptExisting,  // the user kept a changed file; it was opened
    Failed,        // nothing written, nothing opened; the user was told
};

// Writes the English texts for translators into the temporary folder and
// opens the file. A file changed since the last export is replaced only
// when the user says so; the new file goes to a temporary name first and
// takes the place of the old one in one step.
ExportOutcome ExportTranslation(HWND owner, const CLangArchive& archive);
// Where the export goes.
std::wstring TranslationExportPath(const CLangArchive& archive);

// Reads a translation file, makes it the archive's test translation and
// shows the completeness report. A file that cannot be read is reported and
// changes nothing.
bool CheckTranslation(HWND owner, const std::wstring& path, CLangArchive& archive);
// The open dialog, then CheckTranslation; false when nothing was loaded.
bool LoadTranslationFile(HWND owner, CLangArchive& archive);

// A file's bytes, whole; false when it cannot be opened or read or is larger than maxBytes.
bool ReadFileCapped(const std::wstring& path, size_t maxBytes, std::vector<uint8_t>& bytes);
// The system's ANSI code page (or another one) to UTF-16, in one call.
std::u16string AnsiToUtf16(const uint8_t* bytes, size_t count, UINT codePage = CP_ACP);

// Commands 33000..33200 by their offset from 33000: 0..99 switch the
// language (applyTexts refetches the window's texts, "lng" is written),
// 100 exports, 101 loads a file and applies the texts; the rest do nothing.
void OnLanguageCommand(int offset, HWND owner, const std::function<void()>& applyTexts);
