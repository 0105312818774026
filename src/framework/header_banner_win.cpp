// The header banner: a PNG resource drawn through GDI+, which is loaded at
// run time so the program starts also where it is missing.
#include <objidl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "framework/system_library_win.h"

namespace {

constexpr wchar_t kBannerName[] = L"bitmap9.jpg";
constexpr wchar_t kBannerType[] = L"PNG";
constexpr wchar_t kBannerProp[] = L"Mnemora.Banner";
constexpr wchar_t kOriginalProp[] = L"Mnemora.BannerOriginal";
constexpr int kUnitPixel = 2;

// The flat API's records and entries, as the library exports them.
struct StartupInput {
    UINT32 version = 1;
    void* debugCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
using GpStatus = int;
using GpImage = void;
using GpGraphics = void;
using GpImageAttributes = void;
using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using LoadFromStreamFn = GpStatus(WINAPI*)(IStream*, GpImage**);
using ImageSizeFn = GpStatus(WINAPI*)(GpImage*, UINT*);
using DisposeImageFn = GpStatus(WINAPI*)(GpImage*);
using CreateFromHdcFn = GpStatus(WINAPI*)(HDC, GpGraphics**);
using DeleteGraphicsFn = GpStatus(WINAPI*)(GpGraphics*);
using DrawRectRectFn = GpStatus(WINAPI*)(GpGraphics*, GpImage*, INT, INT, INT, INT, INT, INT, INT, INT, int,
                                         const GpImageAttributes*, void*, void*);
using CreateAttributesFn = GpStatus(WINAPI*)(GpImageAttributes**);
using SetColorMatrixFn = GpStatus(WINAPI*)(GpImageAttributes*, int, BOOL, const void*, const void*, int);

HMODULE LoadImagingLibrary() { return LoadSystemLibrary(L"gdiplus.dll"); }
ImagingLibraryLoader g_imagingLoader = &LoadImagingLibrary;

class CGdiPlus {
public:
    CGdiPlus() {
        module_ = g_imagingLoader();
        if (!module_) return;
        ok_ = Resolve(startup, "GdiplusStartup") && Resolve(shutdown, "GdiplusShutdown") &&
              Resolve(loadFromStream, "GdipLoadImageFromStream") && Resolve(width, "GdipGetImageWidth") &&
              Resolve(height, "GdipGetImageHeight") && Resolve(disposeImage, "GdipDisposeImage") &&
              Resolve(createFromHdc, "GdipCreateFromHDC") && Resolve(deleteGraphics, "GdipDeleteGraphics") &&
              Resolve(drawImageRectRect, "GdipDrawImageRectRectI") &&
              Resolve(createAttributes, "GdipCreateImageAttributes") &&
              Resolve(setColorMatrix, "GdipSetImageAttributesColorMatrix");
        if (ok_) {
            StartupInput input;
            ok_ = startup(&token_, &input, nullptr) == 0;
            started_ = ok_;
        }
    }
    ~CGdiPlus() {
        if (started_) shutdown(token_);
        if (module_) FreeLibrary(module_);
    }
    CGdiPlus(const CGdiPlus&) = delete;
    CGdiPlus& operator=(const CGdiPlus&) = delete;
    bool Ok() const { return ok_; }

    StartupFn startup = nullptr;
    ShutdownFn shutdown = nullptr;
    LoadFromStreamFn loadFromStream = nullptr;
    ImageSizeFn width = nullptr;
    ImageSizeFn height = nullptr;
    DisposeImageFn disposeImage = nullptr;
    CreateFromHdcFn createFromHdc = nullptr;
    DeleteGraphicsFn deleteGraphics = nullptr;
    DrawRectRectFn drawImageRectRect = nullptr;
    CreateAttributesFn createAttributes = nullptr;
    SetColorMatrixFn setColorMatrix = nullptr;

private:
    template <class Fn>
    bool Resolve(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        return fn != nullptr;
    }

    HMODULE module_ = nullptr;
    ULONG_PTR token_ = 0;
    bool ok_ = false;
    bool started_ = false;
};

// A stream over a movable global copy of the resource bytes; the stream frees the memory.
IStream* StreamOnResource(HINSTANCE instance) {
    HRSRC res = FindResourceW(instance, kBannerName, kBannerType);
    HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    const DWORD size = res ? SizeofResource(instance, res) : 0;
    if (!bytes || size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* dst = GlobalLock(copy);
    if (!dst) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(dst, bytes, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    return stream;
}

// The library with the banner decoded from the resource; frees both.
class CDecodedBanner {
public:
    explicit CDecodedBanner(HINSTANCE instance) {
        if (!gdip_.Ok()) return;
        stream_ = StreamOnResource(instance);
        if (stream_ && (gdip_.loadFromStream(stream_, &image_) != 0 || !image_)) image_ = nullptr;
    }
    ~CDecodedBanner() {
        if (image_) gdip_.disposeImage(image_);
        if (stream_) stream_->Release();
    }
    CDecodedBanner(const CDecodedBanner&) = delete;
    CDecodedBanner& operator=(const CDecodedBanner&) = delete;
    const CGdiPlus& Library() const { return gdip_; }
    GpImage* Image() const { return image_; }

private:
    CGdiPlus gdip_;
    IStream* stream_ = nullptr;
    GpImage* image_ = nullptr;
};

// One prefetch at a time; its result belongs to the thread that started it.
struct PrefetchSlot {
    std::mutex lock;
    std::thread helper;
    DWORD owner = 0;
    std::unique_ptr<CDecodedBanner> result;
};
PrefetchSlot& Prefetch() {
    static PrefetchSlot slot;
    return slot;
}

// The prefetched banner when this thread started one, after its helper ended.
// The helper takes the lock to store its result, so it is joined outside it.
std::unique_ptr<CDecodedBanner> TakePrefetchedBanner() {
    PrefetchSlot& slot = Prefetch();
    std::thread helper;
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        if (slot.owner != GetCurrentThreadId()) return nullptr;
        slot.owner = 0;
        helper = std::move(slot.helper);
    }
    if (helper.joinable()) helper.join();
    std::lock_guard<std::mutex> guard(slot.lock);
    return std::move(slot.result);
}

// Draws the image stretched over a new w x h bottom-up 32-bit DIB section.
HBITMAP RenderBanner(const CGdiPlus& gdip, GpImage* image, int w, int h) {
    UINT iw = 0, ih = 0;
    gdip.width(image, &iw);
    gdip.height(image, &ih);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    CGdiObject<HBITMAP> dib(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) return nullptr;
    CMemoryDc dc(nullptr);
    if (!dc.Get()) return nullptr;
    {
        CSelectObject select(dc.Get(), dib.Get());
        GpGraphics* graphics = nullptr;
        if (gdip.createFromHdc(dc.Get(), &graphics) != 0 || !graphics) return nullptr;
        gdip.drawImageRectRect(graphics, image, 0, 0, w, h, 0, 0, static_cast<INT>(iw), static_cast<INT>(ih),
                               kUnitPixel, nullptr, nullptr, nullptr);
        gdip.deleteGraphics(graphics);
    }
    return dib.Release();
}

}  // namespace

void SetImagingLibraryLoader(ImagingLibraryLoader loader) { g_imagingLoader = loader ? loader : &LoadImagingLibrary; }

void DrawHeaderBanner(HWND window) {
    HWND control = GetDlgItem(window, kIdBanner);
    if (!control) return;
    // 1.
    const RECT rc = DialogItemRect(window, kIdBanner);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    // 2.
    std::unique_ptr<CDecodedBanner> decoded = TakePrefetchedBanner();
    if (!decoded) decoded = std::make_unique<CDecodedBanner>(GetModuleHandleW(nullptr));
    if (!decoded->Library().Ok()) return;
    // 3.
    HBITMAP banner = decoded->Image() ? RenderBanner(decoded->Library(), decoded->Image(), w, h) : nullptr;
    // 4. The control does not delete what it is given; and for a bitmap with
    // alpha it shows a copy, which the next STM_SETIMAGE hands back. Anything
    // handed back that is neither the template's image nor ours is such a copy.
    if (banner) {
        if (!GetPropW(control, kBannerProp))
            SetPropW(control, kOriginalProp,
                     reinterpret_cast<HANDLE>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0)));
        HBITMAP previous = reinterpret_cast<HBITMAP>(
            SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner)));
        HBITMAP ours = static_cast<HBITMAP>(GetPropW(control, kBannerProp));
        HBITMAP original = static_cast<HBITMAP>(GetPropW(control, kOriginalProp));
        SetPropW(control, kBannerProp, banner);
        if (ours) DeleteObject(ours);
        if (previous && previous != ours && previous != original) DeleteObject(previous);
    }
    // 5.
    SetAppWindowIcons(window);
    // 6. The decoded image and the library go with `decoded`.
}

CHeaderBannerPrefetch::CHeaderBannerPrefetch() {
    PrefetchSlot& slot = Prefetch();
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.helper.joinable()) return;
    slot.owner = GetCurrentThreadId();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    try {
        // The helper fills its own result; the slot's lock is not held meanwhile.
        slot.helper = std::thread([&slot, instance] {
            auto decoded = std::make_unique<CDecodedBanner>(instance);
            std::lock_guard<std::mutex> done(slot.lock);
            slot.result = std::move(decoded);
        });
    } catch (const std::system_error&) {
        slot.owner = 0;  // no thread: the banner is decoded when it is drawn
    }
}

CHeaderBannerPrefetch::~CHeaderBannerPrefetch() {
    PrefetchSlot& slot = Prefetch();
    std::thread helper;
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        slot.owner = 0;
        helper = std::move(slot.helper);
    }
    if (helper.joinable()) helper.join();
    std::unique_ptr<CDecodedBanner> unused;
    std::lock_guard<std::mutex> guard(slot.lock);
    unused = std::move(slot.result);
}

void ReleaseHeaderBanner(HWND window) {
    HWND control = window ? GetDlgItem(window, kIdBanner) : nullptr;
    if (!control) return;
    HBITMAP ours = static_cast<HBITMAP>(RemovePropW(control, kBannerProp));
    HBITMAP original = static_cast<HBITMAP>(RemovePropW(control, kOriginalProp));
    if (!ours) return;
    // The template's image goes back to the control, which deletes it itself.
    HBITMAP shown = reinterpret_cast<HBITMAP>(
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(original)));
    if (shown && shown != ours && shown != original) DeleteObject(shown);
    DeleteObject(ours);
}
