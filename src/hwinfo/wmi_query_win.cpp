/*
 * Connects to WMI and hands each object of a class query to a callback through a short-lived view.
 * Connect must succeed before ForEach can run, and the query then uses the connection Connect
 * stored. The view turns VARIANT properties into text or 32-bit integers and reports a failed read
 * apart from a missing value.
 */
#include "hwinfo/wmi_query_win.h"

#include <string>

#include "framework/wstr_win.h"

namespace {

class CWmiObject : public IWmiObject {
public:
    // Borrows the pointer without a reference of its own, so the view must not outlive the loop
    // round that made it.
    explicit CWmiObject(IWbemClassObject* object) : object_(object) {}

    WmiRead Text(const char16_t* name, std::u16string& out) override {
        CVariant value;
        if (FAILED(object_->Get(W(name), 0, value.Put(), nullptr, nullptr))) return WmiRead::Failed;
        if (value.Get().vt != VT_BSTR) return WmiRead::Absent;
        const BSTR s = value.Get().bstrVal;
        // A null BSTR is a valid empty string, so it gives empty text and still counts as Present.
        // The length comes from the BSTR itself.
        out.assign(s ? U(s) : u"", s ? SysStringLen(s) : 0);
        return WmiRead::Present;
    }

    WmiRead Int32(const char16_t* name, int32_t& out) override {
        CVariant value;
        if (FAILED(object_->Get(W(name), 0, value.Put(), nullptr, nullptr))) return WmiRead::Failed;
        switch (value.Get().vt) {
        case VT_NULL:
        case VT_EMPTY: return WmiRead::Absent;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        // The unsigned kinds share the union's bits with lVal, so 4294967295 comes out as -1.
        case VT_UINT: out = value.Get().lVal; return WmiRead::Present;
        default:
            // Smaller integer kinds, and numbers handed over as text (WMI
            // passes 64-bit values that way); what does not convert counts as no number.
            if (FAILED(VariantChangeType(value.Put(), value.Put(), 0, VT_I4))) return WmiRead::Absent;
            // The conversion was done in place, so lVal now holds the result: the text "3200"
            // gives 3200. Text beyond 32 bits fails to convert and has already returned Absent.
            out = value.Get().lVal;
            return WmiRead::Present;
        }
    }

private:
    IWbemClassObject* object_;
};

}  // namespace

CWmiQuery::CWmiQuery(Com com) : com_(com) {}

// The references must go before CoUninitialize. Left to the members' own destructors, they would
// be released after it, when COM may already be gone from the thread.
CWmiQuery::~CWmiQuery() {
    services_.Reset();
    locator_.Reset();
    if (comInitialised_) CoUninitialize();
}

bool CWmiQuery::Connect(const wchar_t* nameSpace) {
    // A repeated call keeps the open connection.
    if (services_) return true;
    if (com_ == Com::OwnMultithread && !comInitialised_) {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return false;
        // Remembered even if a later step fails, so that a retry does not initialise COM twice and
        // the destructor balances it exactly once.
        comInitialised_ = true;
    }
    // A second call in the same process fails harmlessly.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(locator_.Put()))) ||
        !locator_)
        return false;
    const CBstr ns(nameSpace);
    if (FAILED(locator_->ConnectServer(ns.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services_.Put())) ||
        !services_) {
        services_.Reset();
        locator_.Reset();
        return false;
    }
    // Sets the identity level for calls through this proxy, which WMI needs to act as the caller.
    // On failure both references are dropped, so Connected() is false and the next Connect starts
    // from the locator again.
    if (FAILED(CoSetProxyBlanket(services_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
        services_.Reset();
        locator_.Reset();
        return false;
    }
    return true;
}

bool CWmiQuery::ForEach(const char16_t* className, const std::function<void(IWmiObject&)>& each) {
    if (!services_) return false;
    const CBstr language(L"WQL");
    const std::wstring text = L"SELECT * FROM " + std::wstring(W(className));
    const CBstr query(text.c_str());
    CComRef<IEnumWbemClassObject> enumerator;
    if (FAILED(services_->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                    nullptr, enumerator.Put())) ||
        !enumerator)
        return false;
    for (;;) {
        // Declared inside the loop, so each object is released before the next is fetched.
        CComRef<IWbemClassObject> object;
        ULONG returned = 0;
        enumerator->Next(WBEM_INFINITE, 1, object.Put(), &returned);
        if (returned == 0) break;
        if (!object) continue;  // an empty slot
        CWmiObject view(object.Get());
        each(view);
    }
    return true;
}
