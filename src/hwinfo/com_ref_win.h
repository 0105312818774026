#pragma once
// Owners for COM references, BSTRs and VARIANTs.
#include <windows.h>
#include <oleauto.h>

#include <utility>

template <class T>
class CComRef {
public:
    CComRef() = default;
    ~CComRef() { Reset(); }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // For out-parameters; drops what it held first.
    T** Put() {
        Reset();
        return &ptr_;
    }
    void Reset() {
        if (T* p = std::exchange(ptr_, nullptr)) p->Release();
    }

private:
    T* ptr_ = nullptr;
};

class CBstr {
public:
    explicit CBstr(const wchar_t* text) : bstr_(SysAllocString(text)) {}
    ~CBstr() { SysFreeString(bstr_); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    BSTR Get() const { return bstr_; }

private:
    BSTR bstr_;
};

// Starts zeroed, so a value that arrives as null reads as 0 and not as
// whatever the union held; cleared at the end.
class CVariant {
public:
    CVariant() { VariantInit(&v_); }
    ~CVariant() { VariantClear(&v_); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    VARIANT* Put() { return &v_; }
    const VARIANT& Get() const { return v_; }

private:
    VARIANT v_{};
};
