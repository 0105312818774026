// The caption and status toolbars of the framework dialogs.
#include <iterator>
#include <vector>

#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "framework/theme_colors.h"
#include "framework/theme_win.h"
#include "framework/wstr_win.h"

namespace {

constexpr DWORD kToolbarStyle = 0x5600094C;
// Pixels of exactly this colour become transparent when a bitmap is added to an image list;
// MakeDisabledImages paints its background with it for the same purpose.
constexpr COLORREF kMaskColor = RGB(255, 0, 255);
const LPCWSTR kToolbarResourceType = MAKEINTRESOURCEW(241);

// Button order of the two toolbars (0 = separator), used when the program
// carries the bitmaps without a toolbar resource.
constexpr WORD kCaptionButtons[] = {1132, 1131, 32905, 32906, 1100, 1099, 33315, 33317, 33337, 0, 33335, 33336};
constexpr WORD kStatusButtons[] = {1031, 32914};

// Size of one picture in the bitmap strip and the command ids from left to right, with 0 for a
// separator.
struct ToolbarLayout {
    int imageWidth;
    int imageHeight;
    std::vector<WORD> buttons;
};

// Reads the toolbar resource (version, image width, height, count, ids); the
// built-in order stands in when there is none.
ToolbarLayout ReadToolbarLayout(HINSTANCE instance, int id, int width, int height, const WORD* fallback,
                                size_t fallbackCount) {
    // Starts out as the complete built-in layout, so each early return below hands back something
    // usable. The resource's values replace it only after all checks have passed.
    ToolbarLayout layout{width, height, std::vector<WORD>(fallback, fallback + fallbackCount)};
    HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(id), kToolbarResourceType);
    if (!res) return layout;
    HGLOBAL data = LoadResource(instance, res);
    const auto* words = data ? static_cast<const WORD*>(LockResource(data)) : nullptr;
    const DWORD size = SizeofResource(instance, res);
    // The four header words take 8 bytes and have to be there before words[3] may be read.
    if (!words || size < 8 || words[0] != 1) return layout;
    const size_t count = words[3];
    // Keeps the id list within the resource: a count of 12 needs 8 + 24 = 32 bytes, and with fewer
    // the built-in layout is used.
    if (8 + count * 2 > size) return layout;
    layout.imageWidth = words[1];
    layout.imageHeight = words[2];
    layout.buttons.assign(words + 4, words + 4 + count);
    return layout;
}

HWND CreateToolbar(HWND parent, HINSTANCE instance, int bitmapId, const ToolbarLayout& layout,
                   CImageListOwner* images) {
    // Loading as a DIB section keeps the bitmap's own colours; a conversion to the screen's format
    // could shift the mask colour so that it no longer matches.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) return nullptr;  // no resource, no toolbar
    // The image list copies the pixels, so the bitmap can be deleted on return.
    CGdiObject<HBITMAP> bitmapOwner(bitmap);
    HWND tb = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, kToolbarStyle, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdToolbars)), instance, nullptr);
    if (!tb) return nullptr;
    // The control has to know the size of TBBUTTON before any button is added.
    SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(tb, TB_SETBITMAPSIZE, 0, MAKELPARAM(layout.imageWidth, layout.imageHeight));

    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    // A strip 176 pixels wide with pictures of 16 gives 11, one for each non-separator id of the
    // built-in caption order. A width of 0 must not reach the division.
    const int imageCount = layout.imageWidth > 0 ? bm.bmWidth / layout.imageWidth : 0;
    // The list goes to the caller's owner, which has to live as long as the toolbar shows it.
    images->Reset(ImageList_Create(layout.imageWidth, layout.imageHeight, ILC_COLOR32 | ILC_MASK,
                                   imageCount > 0 ? imageCount : 1, 1));
    if (images->Get()) {
        ImageList_AddMasked(images->Get(), bitmap, kMaskColor);
        SendMessageW(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images->Get()));
    }

    std::vector<TBBUTTON> buttons;
    // Counts pictures, not positions, since separators have none: in the built-in caption order
    // 33337 gets picture 8, the separator takes nothing and 33335 gets picture 9.
    int image = 0;
    for (WORD id : layout.buttons) {
        TBBUTTON b{};
        if (id == 0) {
            b.fsStyle = BTNS_SEP;
        } else {
            b.iBitmap = image++;
            b.idCommand = id;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = BTNS_BUTTON;
            // No text yet; SetToolbarButtonText can supply it later.
            b.iString = -1;
        }
        buttons.push_back(b);
    }
    SendMessageW(tb, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    // Added to the current style, so the other bits survive; it places a button's text to the
    // right of its picture.
    SendMessageW(tb, TB_SETSTYLE, 0, SendMessageW(tb, TB_GETSTYLE, 0, 0) | TBSTYLE_LIST);
    return tb;
}

// The icon is not shared, so the caller must destroy it; the callers here wrap it in a
// CIconHandle. Null when the module has no such icon.
HICON LoadSmallIcon(HINSTANCE module, int id) {
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

void AddIcon(HIMAGELIST list, HINSTANCE module, int id) {
    CIconHandle icon(LoadSmallIcon(module, id));
    // A missing icon leaves its image empty: keep the positions of the others.
    if (icon)
        ImageList_AddIcon(list, icon.Get());
    else
        ImageList_SetImageCount(list, ImageList_GetImageCount(list) + 1);
}

// Greyed copies of a list's images for disabled buttons, drawn over the
// scheme's background: what shows the background stays transparent.
HIMAGELIST MakeDisabledImages(HIMAGELIST source, COLORREF back) {
    // Each picture is drawn on a canvas filled with the background colour, then greyed pixel by
    // pixel and added to the new list. The caller owns the result; null means there was nothing to
    // copy or a resource could not be created.
    int width = 0, height = 0;
    const int count = source ? ImageList_GetImageCount(source) : 0;
    if (count <= 0 || !ImageList_GetIconSize(source, &width, &height) || width <= 0 || height <= 0) return nullptr;
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, count, 1);
    if (!list) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    CMemoryDc dc(nullptr);
    void* bits = nullptr;
    CGdiObject<HBITMAP> canvas(CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!canvas || !bits) {
        // No owner object holds the list yet, so it has to be destroyed by hand.
        ImageList_Destroy(list);
        return nullptr;
    }
    auto* pixels = static_cast<uint32_t*>(bits);
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // DIB pixels are 0x00RRGGBB, COLORREF is 0x00BBGGRR.
    auto toDib = [](COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
    auto fromDib = [](uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
    // For RGB(32, 64, 128) the COLORREF 0x804020 becomes 0x204080.
    const uint32_t backDib = toDib(back);
    for (int i = 0; i < count; ++i) {
        {
            // The inner block takes the canvas out of the device context again before
            // ImageList_AddMasked, which needs to select it itself.
            CSelectObject select(dc.Get(), canvas.Get());
            // Refilled for each picture, because the previous round left its greyed pixels here.
            for (size_t k = 0; k < n; ++k) pixels[k] = backDib;
            ImageList_Draw(source, i, dc.Get(), 0, 0, ILD_NORMAL);
            // GDI may still hold the drawing in its batch; it must be finished before the pixels
            // are read directly.
            GdiFlush();
        }
        // The top byte is left out of the comparison, as drawing may have put alpha there. A
        // picture's pixel that happens to equal the background turns transparent too, which looks
        // the same over that background.
        for (size_t k = 0; k < n; ++k)
            pixels[k] = (pixels[k] & 0xFFFFFF) == backDib ? toDib(kMaskColor)
                                                          : toDib(DisabledImagePixel(fromDib(pixels[k]), back));
        // Added in source order, so a button's picture number fits both lists.
        ImageList_AddMasked(list, canvas.Get(), kMaskColor);
    }
    return list;
}

void DeleteButtonByCommand(HWND tb, int command) {
    // The delete message wants a position, not a command id; a negative answer means the button is
    // not there.
    const LRESULT index = SendMessageW(tb, TB_COMMANDTOINDEX, command, 0);
    if (index >= 0) SendMessageW(tb, TB_DELETEBUTTON, index, 0);
}

}  // namespace

void CDlgBase::CreateToolbars() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // 7.
    captionBar = CreateToolbar(window, instance, kCaptionToolbarResource,
                               ReadToolbarLayout(instance, kCaptionToolbarResource, 16, 16, kCaptionButtons,
                                                 std::size(kCaptionButtons)),
                               &captionImageList);
    // Holds the status bitmap's list until AttachStatusImages has put another in its place; what
    // is left in it is destroyed on return.
    CImageListOwner bitmapImages;
    statusBar = CreateToolbar(window, instance, kStatusToolbarResource,
                              ReadToolbarLayout(instance, kStatusToolbarResource, 16, 15, kStatusButtons,
                                                std::size(kStatusButtons)),
                              &bitmapImages);
    // 8. The status toolbar shows icons instead of its bitmap.
    if (statusBar)
        AttachStatusImages(statusBar, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), bitmapImages,
                           statusImageList);
    if (captionBar) {
        // 9.
        if (captionImageList) {
            CIconHandle icon(LoadSmallIcon(instance, 234));
            // Done before the greyed copies are made, so that they include this icon.
            if (icon) ImageList_ReplaceIcon(captionImageList.Get(), 1, icon.Get());
        }
        // Under a scheme the system's greying of a disabled button shows a
        // plain square on the scheme's face: give it greyed pictures.
        if (captionImageList && ActiveTheme() != 0) {
            captionDisabledImages.Reset(MakeDisabledImages(captionImageList.Get(), ThemeBackColor()));
            if (captionDisabledImages)
                SendMessageW(captionBar, TB_SETDISABLEDIMAGELIST, 0,
                             reinterpret_cast<LPARAM>(captionDisabledImages.Get()));
        }
        // 10.
        DeleteButtonByCommand(captionBar, 32906);
        for (int position : {6, 5, 4}) SendMessageW(captionBar, TB_DELETEBUTTON, position, 0);
        DeleteButtonByCommand(captionBar, 1131);
    }
}

// Fills the list in picture order: 0 and 1 serve the two buttons of the built-in status order, and
// 2 is an extra picture. The owner must outlive the toolbar's use of the list.
void AttachStatusImages(HWND statusBar, int iconWidth, int iconHeight, CImageListOwner& bitmapImages,
                        CImageListOwner& owner) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HINSTANCE shell = GetModuleHandleW(L"shell32.dll");
    owner.Reset(ImageList_Create(iconWidth, iconHeight, ILC_COLOR32 | ILC_MASK, 3, 1));
    if (!owner) {
        // The toolbar still shows the list of its bitmap: it must live as long.
        owner.Reset(bitmapImages.Release());
        return;
    }
    AddIcon(owner.Get(), shell, 14);
    AddIcon(owner.Get(), instance, 154);
    // The toolbar refers to the list by handle, so the icon added after this is available to it as
    // well.
    SendMessageW(statusBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(owner.Get()));
    AddIcon(owner.Get(), shell, 28);
    // The bitmap's list is no longer shown; it goes with the caller's owner.
}

void SetToolbarButtonText(HWND toolbar, int commandId, const std::u16string& text) {
    if (!toolbar) return;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_STYLE;
    // Fails when the toolbar has no such button. It also fetches the current style, so that
    // autosizing is added to it below instead of replacing it.
    if (SendMessageW(toolbar, TB_GETBUTTONINFOW, commandId, reinterpret_cast<LPARAM>(&info)) < 0) return;
    // pszText wants a writable buffer, which has to last until the message returns.
    std::wstring copy = Ws(text);
    info.dwMask = TBIF_TEXT | TBIF_STYLE;
    info.fsStyle = static_cast<BYTE>(info.fsStyle | BTNS_AUTOSIZE);
    info.pszText = copy.data();
    SendMessageW(toolbar, TB_SETBUTTONINFOW, commandId, reinterpret_cast<LPARAM>(&info));
}
