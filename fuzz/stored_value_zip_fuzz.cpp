// Arbitrary Run value bytes through the refresh decision, and arbitrary
// entries through the ZIP writer, whose archive must read back intact.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "../tests/unit/zip_reader.h"
#include "mainwnd/stored_zip.h"
#include "settings/autostart_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::u16string text;
    const bool terminated = StoredValueText(bytes, &text);
    if (text.size() * 2 > size) std::abort();
    const RunValueRefresh r = DecideRunValueRefresh(true, bytes, text, true);
    if (terminated != (r == RunValueRefresh::Keep)) std::abort();

    // Entries: the first byte picks how many, each takes a slice of the rest.
    const size_t count = size ? data[0] % 4 : 0;
    std::vector<ZipEntry> entries;
    const std::span<const uint8_t> rest = bytes.empty() ? bytes : bytes.subspan(1);
    for (size_t i = 0; i < count; ++i) {
        const size_t from = rest.size() * i / count, to = rest.size() * (i + 1) / count;
        entries.push_back({"entry" + std::to_string(i) + ".bin", rest.subspan(from, to - from), {}});
    }
    const auto zip = BuildStoredZip(entries);
    if (!zip) std::abort();
    const zip_test::Archive read = zip_test::ReadZip(*zip);
    if (!read.ok || read.entries.size() != entries.size()) std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        const zip_test::Entry& e = read.entries[i];
        if (e.name != entries[i].name || e.crc != e.computedCrc || !e.localHeaderAgrees ||
            !std::equal(e.data.begin(), e.data.end(), entries[i].data.begin(), entries[i].data.end()))
            std::abort();
    }
    return 0;
}
