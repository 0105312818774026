/*
 * Takes an archive held in memory apart and returns the result by value. A broken structure ends
 * the walk with ok false and the reason in error. A wrong CRC or a disagreeing local header does
 * not: it is recorded in the entry, and the test has to compare crc with computedCrc and look at
 * localHeaderAgrees itself.
 */
#pragma once
// A small reader of ZIP archives for the tests: walks the end record, the
// central directory and each local header, and checks every stored entry's
// CRC-32 with a bit-by-bit computation of its own.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zip_test {

struct Entry {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t crc = 0;          // as stored in the central directory
    // Stays 0, with data empty, for an entry that is not stored uncompressed.
    uint32_t computedCrc = 0;  // of the data, computed here
    uint16_t method = 0xFFFF;
    bool localHeaderAgrees = false;  // name, sizes, CRC and method equal in both headers
};

// After a failure, entries still holds those read before the bad one.
struct Archive {
    bool ok = false;
    std::string error;
    std::vector<Entry> entries;
};

inline uint32_t BitwiseCrc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline Archive ReadZip(const std::vector<uint8_t>& z) {
    Archive a;
    // Reads past the end give a value no 16-bit field can hold; u32 gives 0 there, which matches
    // no signature.
    auto u16 = [&](size_t at) -> uint32_t { return at + 2 <= z.size() ? z[at] | (z[at + 1] << 8) : 0xFFFFFFFFu; };
    auto u32 = [&](size_t at) -> uint32_t {
        return at + 4 <= z.size() ? z[at] | (z[at + 1] << 8) | (z[at + 2] << 16) | (uint32_t(z[at + 3]) << 24) : 0;
    };
    auto fail = [&](const std::string& why) {
        a.ok = false;
        a.error = why;
        return a;
    };
    if (z.size() < 22) return fail("shorter than an end record");
    size_t end = z.size() - 22;
    // Searched backwards, because a comment may follow the record: with five bytes of comment it
    // starts at size - 27.
    while (u32(end) != 0x06054B50) {
        if (end == 0) return fail("no end record");
        --end;
    }
    const uint32_t count = u16(end + 10);
    if (u16(end + 8) != count) return fail("entry counts differ");
    const uint32_t dirSize = u32(end + 12), dirOffset = u32(end + 16);
    // Added in 64 bits, so that a large offset and size cannot wrap round to a match.
    if (uint64_t(dirOffset) + dirSize != end) return fail("directory does not end at the end record");
    size_t at = dirOffset;
    for (uint32_t i = 0; i < count; ++i) {
        if (u32(at) != 0x02014B50) return fail("bad central header " + std::to_string(i));
        Entry e;
        e.method = static_cast<uint16_t>(u16(at + 10));
        e.crc = u32(at + 16);
        const uint32_t packed = u32(at + 20), size = u32(at + 24);
        const uint32_t nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const uint32_t local = u32(at + 42);
        if (at + 46 + nameLen > z.size()) return fail("name past the end");
        e.name.assign(reinterpret_cast<const char*>(&z[at + 46]), nameLen);
        if (u32(local) != 0x04034B50) return fail("bad local header for " + e.name);
        const uint32_t localNameLen = u16(local + 26), localExtraLen = u16(local + 28);
        // The local header's own lengths count here, as its extra field may differ from the
        // central one.
        const size_t dataAt = local + 30 + localNameLen + localExtraLen;
        if (dataAt + packed > z.size()) return fail("data past the end for " + e.name);
        // The names are compared only after their lengths were found equal.
        e.localHeaderAgrees = u16(local + 8) == e.method && u32(local + 14) == e.crc && u32(local + 18) == packed &&
                              u32(local + 22) == size && localNameLen == nameLen &&
                              std::memcmp(&z[local + 30], &z[at + 46], nameLen) == 0;
        if (e.method == 0 && packed == size) {
            e.data.assign(z.begin() + static_cast<long>(dataAt), z.begin() + static_cast<long>(dataAt + size));
            e.computedCrc = BitwiseCrc32(e.data.data(), e.data.size());
        }
        a.entries.push_back(std::move(e));
        at += 46 + nameLen + extraLen + commentLen;
    }
    a.ok = true;
    return a;
}

}  // namespace zip_test
