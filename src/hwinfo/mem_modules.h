#pragma once
// The installed memory modules as WMI reports them, and their text lines on
// the "Memory Info" page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hwinfo/wmi_source.h"

struct MemModuleRecord {
    std::u16string Manufacturer;
    std::u16string SerialNumber;
    std::u16string DeviceLocator;
    std::u16string PartNumber;
    int64_t ConfiguredClockSpeed = 0;
    int64_t Speed = 0;
};

class CMemModuleList {
public:
    static constexpr size_t kMaxModules = 255;

    // Refills the records from the Win32_PhysicalMemory objects. When the
    // query cannot run, nothing changes and the last good list stays. A
    // property that cannot be read keeps its value from the previous gather.
    void Gather(IWmiSource& wmi);
    // One line per module, CR LF after each; empty without modules.
    std::u16string Format() const;

    size_t Count() const { return count_; }
    const MemModuleRecord& Record(size_t i) const { return records_[i]; }

private:
    std::vector<MemModuleRecord> records_;  // grows to the most modules seen
    size_t count_ = 0;
};
