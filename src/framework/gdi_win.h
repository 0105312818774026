#pragma once
// Owners for GDI objects, device contexts and icons, and the bold font helper.
#include <windows.h>
#include <commctrl.h>

#include <utility>

// Owns one GDI object (font, bitmap, brush, pen, region); deletes it at the end.
template <class T>
class CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(T handle) : handle_(handle) {}
    ~CGdiObject() { Reset(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept : handle_(other.Release()) {}
    CGdiObject& operator=(CGdiObject&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    T Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    T Release() { return std::exchange(handle_, nullptr); }
    void Reset(T handle = nullptr) {
        if (handle_ && handle_ != handle) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    T handle_ = nullptr;
};

// Owns an icon handle.
class CIconHandle {
public:
    CIconHandle() = default;
    explicit CIconHandle(HICON icon) : icon_(icon) {}
    ~CIconHandle() { Reset(); }
    CIconHandle(const CIconHandle&) = delete;
    CIconHandle& operator=(const CIconHandle&) = delete;
    CIconHandle(CIconHandle&& other) noexcept : icon_(other.Release()) {}
    CIconHandle& operator=(CIconHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    HICON Get() const { return icon_; }
    explicit operator bool() const { return icon_ != nullptr; }
    HICON Release() { return std::exchange(icon_, nullptr); }
    void Reset(HICON icon = nullptr) {
        if (icon_ && icon_ != icon) DestroyIcon(icon_);
        icon_ = icon;
    }

private:
    HICON icon_ = nullptr;
};

// Owns an image list (toolbars do not destroy the lists they are given).
class CImageListOwner {
public:
    CImageListOwner() = default;
    explicit CImageListOwner(HIMAGELIST list) : list_(list) {}
    ~CImageListOwner() { Reset(); }
    CImageListOwner(const CImageListOwner&) = delete;
    CImageListOwner& operator=(const CImageListOwner&) = delete;

    HIMAGELIST Get() const { return list_; }
    explicit operator bool() const { return list_ != nullptr; }
    void Reset(HIMAGELIST list = nullptr) {
        if (list_ && list_ != list) ImageList_Destroy(list_);
        list_ = list;
    }
    HIMAGELIST Release() {
        HIMAGELIST list = list_;
        list_ = nullptr;
        return list;
    }

private:
    HIMAGELIST list_ = nullptr;
};

// A window's device context, released at the end.
class CWindowDc {
public:
    explicit CWindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~CWindowDc() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    CWindowDc(const CWindowDc&) = delete;
    CWindowDc& operator=(const CWindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// A memory device context compatible with another, deleted at the end.
class CMemoryDc {
public:
    explicit CMemoryDc(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
    ~CMemoryDc() {
        if (dc_) DeleteDC(dc_);
    }
    CMemoryDc(const CMemoryDc&) = delete;
    CMemoryDc& operator=(const CMemoryDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// Selects an object into a device context and puts the previous one back.
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~CSelectObject() {
        if (old_) SelectObject(dc_, old_);
    }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A bold copy of a font: height times factor (truncated toward zero), weight
// 700, the given italic flag, default character set, proof quality. The caller
// owns the result; null when the font cannot be read or created.
HFONT ScaledBoldFont(HFONT font, double factor, bool italic);
