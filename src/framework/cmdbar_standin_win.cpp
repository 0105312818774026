#include "framework/cmdbar_standin_win.h"

CCmdBarStandIn::CCmdBarStandIn() = default;
CCmdBarStandIn::~CCmdBarStandIn() { if (menu_) DestroyMenu(menu_); }
void CCmdBarStandIn::InitFonts() {}
bool CCmdBarStandIn::Create(HWND owner) { owner_ = owner; return false; }
void CCmdBarStandIn::AttachMenu(HMENU menu) { if (menu_) DestroyMenu(menu_); menu_ = menu; }
void CCmdBarStandIn::AddRightButton(const std::u16string&, UINT) {}
void CCmdBarStandIn::ClearRightButtons() {}
void CCmdBarStandIn::EnsureRightBar() {}
void CCmdBarStandIn::SetHeight(int h) { height_ = h; }
void CCmdBarStandIn::SetBarFont(HFONT, int) {}
void CCmdBarStandIn::SetMenuFont(HFONT font, const LOGFONTW& lf) { menuFont_ = font; menuLogFont_ = lf; }
UINT CCmdBarStandIn::AddIcon(HICON, UINT) { return 0; }
int CCmdBarStandIn::IconIndex(UINT) const { return -1; }
void CCmdBarStandIn::TrackPopup(int) {}
void CCmdBarStandIn::ShowContextMenu(HMENU, int, int) {}
UINT CCmdBarStandIn::ChooseFromMenu(HMENU, int, int, UINT) { return 0; }
LRESULT CALLBACK CCmdBarStandIn::BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}
void CCmdBarStandIn::PlaceRightBar() {}
int CCmdBarStandIn::RightEdgeOfLastButton(HWND) const { return 0; }
