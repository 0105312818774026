#include "framework/dlg_base_win.h"

#include "framework/icon_loader_win.h"

void SetSharedCommandHandler(SharedCommandHandler) {}

CDlgBase::CDlgBase() = default;
CDlgBase::~CDlgBase() = default;
HWND CDlgBase::Create(UINT id) { templateId = id; return nullptr; }
HWND CDlgBase::CreateFromMemory(UINT id, const void* t) { templateId = id; templateData = t; return nullptr; }
bool CDlgBase::RouteMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
DLGPROC CDlgBase::DialogProcedure() { return nullptr; }
void CDlgBase::OnWindowDestroyed() {}
void CDlgBase::ExtendProgramMenu(HMENU) {}
void CDlgBase::ShowTrayMenu() {}
HMENU CDlgBase::BuildMenu() { return CreateMenu(); }
void CDlgBase::ApplyTexts() {}
void CDlgBase::CloseApp(bool) {}
void CDlgBase::OnTimer(UINT_PTR) {}
void CDlgBase::LoadMenuIcons() {}
bool CDlgBase::PreTranslateMessage(MSG* msg) { return window && IsDialogMessageW(window, msg); }
bool CDlgBase::OnIdle() { return false; }
void CDlgBase::LayoutBars() {}
void CDlgBase::UpdateCaptionBar() {}
bool CDlgBase::RestartSelf() { return false; }
bool CDlgBase::DispatchCommand(WPARAM, LPARAM) { return false; }
void CDlgBase::HideToTray() {}
LRESULT CDlgBase::OnInitDialog() { return 1; }
void CDlgBase::OnTooltipText(NMTTDISPINFOW*) {}
bool CDlgBase::ReflectNotification(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
int CDlgBase::PlaceholderHeight() const { return 0; }
HFONT CDlgBase::PlaceholderFont() const { return nullptr; }
std::u16string CDlgBase::WindowTitle() const { return {}; }

double ZoomPercent(int) { return 100; }
void ApplyTemplateZoom(HWND, UINT, double) {}
void ApplyTemplateZoom(HWND, const void*, size_t, double) {}
void CenterOverOwner(HWND, HWND) {}
void SetToolbarButtonText(HWND, int, const std::u16string&) {}
void DrawHeaderBanner(HWND) {}
