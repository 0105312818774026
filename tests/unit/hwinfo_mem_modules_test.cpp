/*
 * Checks how CMemModuleList turns WMI memory objects into records and then into text, one line per
 * module. Each test fills a CFakeWmi with objects, calls Gather and compares what Format or Record
 * returns. Several tests gather repeatedly into one list, because its earlier contents decide the
 * result when a query or a single property fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "hwinfo/mem_modules.h"
#include "hwinfo_fake_wmi.h"

using namespace hwinfo_test;

namespace {

// Units outside ASCII become '?', so an unexpected character shows up as a mismatch instead of
// being cut down to some other char.
std::string A(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// The keys must match the property names the list asks for exactly, since the fake reports a
// missing key as a failed read, not as an absent value.
FakeObject Module(std::u16string locator, std::u16string maker, std::u16string serial, std::u16string part,
                  int32_t configured, int32_t speed) {
    return {{u"DeviceLocator", locator}, {u"Manufacturer", maker},  {u"SerialNumber", serial},
            {u"PartNumber", part},       {u"ConfiguredClockSpeed", configured}, {u"Speed", speed}};
}

// A new list for each call keeps values of one case from being carried into the next. The source
// is taken by reference so that the caller can inspect its queries afterwards.
std::string Gathered(CFakeWmi& wmi) {
    CMemModuleList list;
    list.Gather(wmi);
    return A(list.Format());
}

}  // namespace

TEST(MemModules, LineFormat) {
    struct Case {
        const char* name;
        std::vector<FakeObject> objects;
        std::string text;
    };
    FakeObject noSerial = Module(u"DIMM B", u"Acme", u"", u"PN-2", 2133, 2400);
    // The number under Manufacturer and the text under Speed are of the wrong kind for their
    // reads, which the fake reports as Absent, the same as Null.
    FakeObject nulls = {{u"DeviceLocator", Null{}}, {u"Manufacturer", int32_t{7}},  {u"SerialNumber", Null{}},
                        {u"PartNumber", Null{}},    {u"ConfiguredClockSpeed", Null{}}, {u"Speed", u"fast"}};
    // The trailing space in the first part number has to come through, so the text is not trimmed.
    const Case cases[] = {
        {"none", {}, ""},
        {"two modules",
         {Module(u"DIMM 0", u"Samsung", u"00ABCDEF", u"M378A1K43CB2-CTD ", 2400, 2400),
          Module(u"DIMM 1", u"Kingston", u"1234", u"KHX2400", 2133, 2400)},
         "DIMM 0\tSamsung\tSNR:00ABCDEF\tM378A1K43CB2-CTD \t2400/2400\r\n"
         "DIMM 1\tKingston\tSNR:1234\tKHX2400\t2133/2400\r\n"},
        {"no serial number", {noSerial}, "DIMM B\tAcme\tSNR:\tPN-2\t2133/2400\r\n"},
        {"absent and wrong kinds read as empty and 0", {nulls}, "\t\tSNR:\t\t0/0\r\n"},
        {"negative speeds as signed 32-bit", {Module(u"X", u"Y", u"Z", u"P", -1, INT32_MIN)},
         "X\tY\tSNR:Z\tP\t-1/-2147483648\r\n"},
    };
    for (const Case& c : cases) {
        CFakeWmi wmi;
        wmi.objects = c.objects;
        EXPECT_EQ(Gathered(wmi), c.text) << c.name;
        // Comparing the whole vector also proves that one Gather makes exactly one query.
        EXPECT_EQ(wmi.queried, std::vector<std::u16string>{u"Win32_PhysicalMemory"}) << c.name;
    }
}

TEST(MemModules, SpeedsAreSignExtendedInTheRecord) {
    CFakeWmi wmi;
    wmi.objects = {Module(u"A", u"B", u"C", u"D", -5, 3200)};
    CMemModuleList list;
    list.Gather(wmi);
    ASSERT_EQ(list.Count(), 1u);
    // Widening -5 without its sign would give 4294967291.
    EXPECT_EQ(list.Record(0).ConfiguredClockSpeed, -5);
    EXPECT_EQ(list.Record(0).Speed, 3200);
}

TEST(MemModules, AFailedQueryKeepsTheLastGoodList) {
    CFakeWmi wmi;
    wmi.objects = {Module(u"DIMM 0", u"M", u"S", u"P", 1600, 1600)};
    CMemModuleList list;
    // The module is set but never delivered, because a failing fake returns before it visits its
    // objects.
    wmi.fails = true;
    list.Gather(wmi);
    EXPECT_EQ(A(list.Format()), "");  // nothing before the first good gather

    wmi.fails = false;
    list.Gather(wmi);
    const std::string good = A(list.Format());
    EXPECT_EQ(good, "DIMM 0\tM\tSNR:S\tP\t1600/1600\r\n");

    wmi.fails = true;
    // Clearing has no effect while the query fails; it prepares the last step, where success with
    // no objects must empty the list.
    wmi.objects.clear();
    list.Gather(wmi);
    EXPECT_EQ(A(list.Format()), good);

    // A good answer with no modules empties it.
    wmi.fails = false;
    list.Gather(wmi);
    EXPECT_EQ(A(list.Format()), "");
}

TEST(MemModules, EachGatherRebuildsTheList) {
    CFakeWmi wmi;
    CMemModuleList list;
    wmi.objects = {Module(u"A", u"M", u"1", u"P", 1, 1), Module(u"B", u"M", u"2", u"P", 2, 2)};
    list.Gather(wmi);
    // One module after two: a count left over from the first gather would still print the line for
    // B.
    wmi.objects = {Module(u"C", u"N", u"3", u"Q", 3, 3)};
    list.Gather(wmi);
    EXPECT_EQ(A(list.Format()), "C\tN\tSNR:3\tQ\t3/3\r\n");
}

// A property whose read fails keeps the value the same record had in the
// previous gather; one read as absent is emptied.
TEST(MemModules, UnreadablePropertyKeepsThePreviousValue) {
    CFakeWmi wmi;
    CMemModuleList list;
    wmi.objects = {Module(u"DIMM 0", u"Old maker", u"S1", u"P1", 2400, 2666)};
    list.Gather(wmi);
    wmi.objects = {{{u"DeviceLocator", u"DIMM 0"},
                    {u"Manufacturer", Unreadable{}},
                    {u"SerialNumber", Null{}},
                    {u"PartNumber", u"P2"},
                    {u"ConfiguredClockSpeed", Unreadable{}},
                    {u"Speed", Null{}}}};
    // The maker and the 2400 survive as failed reads, while the serial number and the speed, read
    // as absent, become empty and 0. Gather therefore must not wipe a record before reading into
    // it.
    list.Gather(wmi);
    EXPECT_EQ(A(list.Format()), "DIMM 0\tOld maker\tSNR:\tP2\t2400/0\r\n");
}

TEST(MemModules, AtMost255Modules) {
    CFakeWmi wmi;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        // The index goes into the locator and both speeds, so the last line of the text tells
        // which module was kept last: number 254, the 255th.
        wmi.objects.push_back(Module(u"DIMM" + std::u16string(n.begin(), n.end()), u"M", u"S", u"P", i, i));
    }
    CMemModuleList list;
    list.Gather(wmi);
    const std::string text = A(list.Format());
    const std::string last = "DIMM254\tM\tSNR:S\tP\t254/254\r\n";
    // Without this stop a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    EXPECT_EQ(text.find("DIMM255"), std::string::npos);
    // The tab ends the locator, and position 0 shows that the first modules are kept and the
    // surplus is dropped from the end.
    EXPECT_EQ(text.find("DIMM0\t"), 0u);
}
