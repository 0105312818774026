// The yardstick of the start-up benchmark: the least a Win32 dialog program
// does before its window is on screen. One modeless dialog of the main
// window's size and font from an in-memory template, a label and a button,
// shown with the process's show command, and a message loop. No COM, no
// common controls, no resources.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bare_dialog_run.h"

namespace {

class CTemplate {
public:
    void Word(uint16_t w) { bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 2); }
    void Dword(uint32_t d) {
        Word(static_cast<uint16_t>(d & 0xFFFF));
        Word(static_cast<uint16_t>(d >> 16));
    }
    void Text(const wchar_t* s) {
        for (; *s; ++s) Word(static_cast<uint16_t>(*s));
        Word(0);
    }
    void AlignDword() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    void Item(uint32_t style, short x, short y, short cx, short cy, uint16_t id, uint16_t cls, const wchar_t* text) {
        AlignDword();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<uint16_t>(x));
        Word(static_cast<uint16_t>(y));
        Word(static_cast<uint16_t>(cx));
        Word(static_cast<uint16_t>(cy));
        Word(id);
        Word(0xFFFF);
        Word(cls);
        Text(text);
        Word(0);  // no creation data
    }
    const DLGTEMPLATE* Get() {
        AlignDword();
        return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCmd) {
    CTemplate t;
    t.Dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    t.Dword(0);
    t.Word(2);  // items
    t.Word(0);
    t.Word(0);
    t.Word(414);
    t.Word(346);
    t.Word(0);  // no menu
    t.Word(0);  // standard class
    t.Text(L"Bare dialog");
    t.Word(8);
    t.Text(L"MS Shell Dlg");
    t.Item(SS_LEFT, 16, 16, 200, 12, 100, 0x0082, L"A bare dialog");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 16, 91, 110, 16, IDOK, 0x0080, L"Close");
    return ShowAndRunBareDialog(CreateDialogIndirectParamW(instance, t.Get(), nullptr, &BareDialogProc, 0), showCmd);
}
