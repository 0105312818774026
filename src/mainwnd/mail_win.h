#pragma once
// Opens the user's mail program with a message filled in, through Simple
// MAPI: the wide entry point where MAPI32 exports it, else the ANSI one.
#include <windows.h>
#include <mapi.h>

#include <string>
#include <string_view>

// The wide forms of the Simple MAPI records (not in every SDK's headers).
struct MapiRecipDescW {
    ULONG ulReserved;
    ULONG ulRecipClass;
    PWSTR lpszName;
    PWSTR lpszAddress;
    ULONG ulEIDSize;
    PVOID lpEntryID;
};
struct MapiFileDescW {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    PVOID lpFileType;
};
struct MapiMessageW {
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    FLAGS flFlags;
    MapiRecipDescW* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDescW* lpRecips;
    ULONG nFileCount;
    MapiFileDescW* lpFiles;
};
using MapiSendMailWFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessageW*, FLAGS, ULONG);
using MapiSendMailAFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG);

// The entry points SendMail calls; a null member is an export MAPI32 lacks.
struct MapiEntryPoints {
    MapiSendMailWFn wide = nullptr;
    MapiSendMailAFn ansi = nullptr;
};
// Tests put recorders in place of MAPI32's entry points; null restores them.
void SetMapiEntryPoints(const MapiEntryPoints* entries);

// Subject and body as the language archive holds them (placeholders and
// escapes are resolved here); attachment may be empty. The user sends or
// discards the message in the mail program. True when the mail program
// took the message or the user cancelled it; false without a window, MAPI
// or a mail program, and when the logon failed.
bool SendMail(HWND window, const std::wstring& attachment, std::u16string_view subject, std::u16string_view body);

// The ANSI form of a text; false when a character had no ANSI equivalent.
bool ToAnsi(const std::wstring& text, std::string* ansi);
