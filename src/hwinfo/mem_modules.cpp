/*
 * Turns the memory module objects of a WMI query into records and the records into text. Gather
 * overwrites the records in place and sets the count last; Format reads just the records below
 * that count.
 */
#include "hwinfo/mem_modules.h"

#include "engine/mem_status.h"

namespace {

void ReadText(IWmiObject& object, const char16_t* name, std::u16string& field) {
    std::u16string value;
    switch (object.Text(name, value)) {
    case WmiRead::Present: field = std::move(value); break;  // trailing blanks and all
    case WmiRead::Absent: field.clear(); break;
    case WmiRead::Failed: break;
    }
}

// A failed read leaves field as it was, whereas a null sets it to 0.
void ReadNumber(IWmiObject& object, const char16_t* name, int64_t& field) {
    int32_t value = 0;
    switch (object.Int32(name, value)) {
    case WmiRead::Present: field = value; break;  // sign-extended
    case WmiRead::Absent: field = 0; break;
    case WmiRead::Failed: break;
    }
}

// "%d" of the low 32 bits.
std::u16string Decimal32(int64_t value) { return SignedDecimal(static_cast<int32_t>(value)); }

}  // namespace

void CMemModuleList::Gather(IWmiSource& wmi) {
    size_t filled = 0;
    const bool ran = wmi.ForEach(u"Win32_PhysicalMemory", [&](IWmiObject& object) {
        if (filled >= kMaxModules) return;  // released unread
        // Slots are reused, not cleared, which is how an unreadable property keeps its earlier
        // value. The match is by position, not by module. The vector grows before the reference is
        // taken, so the reference stays valid.
        if (filled == records_.size()) records_.emplace_back();
        MemModuleRecord& r = records_[filled++];
        ReadText(object, u"Manufacturer", r.Manufacturer);
        ReadText(object, u"SerialNumber", r.SerialNumber);
        ReadText(object, u"DeviceLocator", r.DeviceLocator);
        ReadText(object, u"PartNumber", r.PartNumber);
        ReadNumber(object, u"ConfiguredClockSpeed", r.ConfiguredClockSpeed);
        ReadNumber(object, u"Speed", r.Speed);
    });
    // Going from four modules to two sets the count to 2; records 2 and 3 stay stored but are no
    // longer printed.
    if (ran) count_ = filled;
}

std::u16string CMemModuleList::Format() const {
    std::u16string text;
    for (size_t i = 0; i < count_; ++i) {
        const MemModuleRecord& r = records_[i];
        text += r.DeviceLocator;
        text += u'\t';
        text += r.Manufacturer;
        text += u"\tSNR:";
        text += r.SerialNumber;
        text += u'\t';
        text += r.PartNumber;
        text += u'\t';
        text += Decimal32(r.ConfiguredClockSpeed);
        text += u'/';
        text += Decimal32(r.Speed);
        text += u"\r\n";
    }
    return text;
}
