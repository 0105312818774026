#include "hwinfo/mem_modules_win.h"

#include "hwinfo/mem_modules.h"
#include "hwinfo/wmi_query_win.h"

std::u16string GatherMemModulesText() {
    static CMemModuleList list;  // one for the process; keeps the last good answer
    {
        CWmiQuery wmi(CWmiQuery::Com::Ready);
        if (wmi.Connect()) list.Gather(wmi);
    }
    return list.Format();
}
