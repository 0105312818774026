#pragma once
// One use of the local WMI namespace "ROOT\CIMV2": connect, run a WQL query,
// walk its objects one at a time. Every failure is quiet; the references are
// released in the reverse order of acquisition. A use belongs to the thread
// that made it.
#include <windows.h>
#include <wbemidl.h>

#include "hwinfo/com_ref_win.h"
#include "hwinfo/wmi_source.h"

class CWmiQuery : public IWmiSource {
public:
    enum class Com {
        Ready,           // the thread's COM is already initialised (the GUI thread)
        OwnMultithread,  // initialise it here, in the multithreaded apartment
    };
    explicit CWmiQuery(Com com = Com::Ready);
    ~CWmiQuery() override;
    CWmiQuery(const CWmiQuery&) = delete;
    CWmiQuery& operator=(const CWmiQuery&) = delete;

    // COM (when asked), security, locator, connection, proxy blanket. False
    // when any of them fails; what was acquired is released then.
    bool Connect(const wchar_t* nameSpace = L"ROOT\\CIMV2");
    bool Connected() const { return static_cast<bool>(services_); }

    // The query on this connection; false without one or when it fails.
    bool ForEach(const char16_t* className, const std::function<void(IWmiObject&)>& each) override;

private:
    Com com_;
    bool comInitialised_ = false;
    CComRef<IWbemLocator> locator_;
    CComRef<IWbemServices> services_;
};
