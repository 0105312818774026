#pragma once
// Writes a report file the way a reader never sees half of it: the bytes go
// to a new file beside the target, which then replaces the target in one
// move. The folder must exist; nothing is created for a mistyped path.
#include <string>
#include <string_view>

enum class ReportFileResult { Written, NoFolder, Failed };

// The full path the file will have (relative paths from the current folder);
// empty when the path cannot be resolved or names a folder.
std::wstring ResolveReportPath(const std::wstring& path);

// True when the resolved path's folder exists (checked before the work, so a
// mistyped path costs nothing).
bool ReportFolderExists(const std::wstring& fullPath);

ReportFileResult WriteReportFile(const std::wstring& fullPath, std::string_view bytes);
