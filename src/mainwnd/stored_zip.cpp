/*
 * Builds a complete ZIP archive in memory. The sizes are checked first, so the later casts to 16
 * and 32 bits lose nothing. One pass then writes each local header with its name and data and
 * remembers offset, CRC and flags; a second pass repeats them in the central directory, and the
 * end record closes the archive. CRC and date packing are usable on their own.
 */
#include "mainwnd/stored_zip.h"

#include <array>

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint16_t kVersionNeeded = 10;    // 1.0: stored entries
constexpr uint16_t kVersionMadeBy = 20;    // MS-DOS host, 2.0
constexpr uint16_t kFlagUtf8Name = 1 << 11;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr uint64_t kMax32 = 0xFFFFFFFFu;

// Built once, on first use. Each entry is the effect of one byte after eight shift steps: 128 is
// shifted down to 1 in seven steps, and the eighth makes it 0xEDB88320.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Appends integers low byte first, as ZIP requires, whatever the host's byte order: 0x04034B50
// becomes 50 4B 03 04. It holds only a reference, so the vector must outlive it.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void U16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }

private:
    std::vector<uint8_t>& out_;
};

bool HasNonAscii(const std::string& s) {
    // Unsigned on purpose: where char is signed, bytes from 0x80 up would be negative and never
    // pass the test.
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// What the first pass learns about an entry and the central directory must repeat.
struct Placed {
    uint32_t crc;
    uint32_t offset;
    uint16_t flags;
};

}  // namespace

uint32_t Crc32(std::span<const uint8_t> data, uint32_t previous) {
    const auto& table = CrcTable();
    // Undoes the final inversion of the previous piece; a previous value of 0 gives the usual
    // start, 0xFFFFFFFF. Empty data returns the previous value unchanged.
    uint32_t c = ~previous;
    for (uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return ~c;
}

DosDateTime ToDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    DosDateTime dt;
    // Fields outside these ranges would spill into their neighbours' bits, so a year of 2108 or a
    // leap second of 60 also yields the default date.
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return dt;
    // 2024-03-15 14:30:45 gives date 0x586F (44, 3, 15) and time 0x73D6 (14, 30, 22); the odd
    // second is lost and reads back as 44.
    dt.date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    dt.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return dt;
}

std::optional<std::vector<uint8_t>> BuildStoredZip(std::span<const ZipEntry> entries) {
    if (entries.size() > 0xFFFF) return std::nullopt;
    uint64_t total = kEndRecordSize;
    for (const ZipEntry& e : entries) {
        if (e.name.empty() || e.name.size() > 0xFFFF || e.data.size() > kMax32) return std::nullopt;
        // The name counts twice, as it stands in both headers. One entry with a 5-byte name and 10
        // data bytes makes 22 + 30 + 46 + 10 + 10 = 118 bytes.
        total += kLocalHeaderSize + kCentralHeaderSize + 2 * e.name.size() + e.data.size();
    }
    if (total > kMax32) return std::nullopt;

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(total));
    Writer w(out);
    std::vector<Placed> placed;
    for (const ZipEntry& e : entries) {
        // The offset must be taken before anything of this entry is written, since it has to point
        // at the local header's signature.
        const Placed p{Crc32(e.data), static_cast<uint32_t>(out.size()),
                       static_cast<uint16_t>(HasNonAscii(e.name) ? kFlagUtf8Name : 0)};
        placed.push_back(p);
        w.U32(kLocalHeaderSignature);
        w.U16(kVersionNeeded);
        w.U16(p.flags);
        w.U16(0);  // stored
        w.U16(e.modified.time);
        w.U16(e.modified.date);
        w.U32(p.crc);
        // Compressed and uncompressed size, equal because the data is stored.
        w.U32(static_cast<uint32_t>(e.data.size()));
        w.U32(static_cast<uint32_t>(e.data.size()));
        w.U16(static_cast<uint16_t>(e.name.size()));
        w.U16(0);  // no extra field
        w.Bytes(e.name.data(), e.name.size());
        if (!e.data.empty()) w.Bytes(e.data.data(), e.data.size());
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    // Same order as the first pass, so placed[i] belongs to entries[i].
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        const Placed& p = placed[i];
        w.U32(kCentralHeaderSignature);
        w.U16(kVersionMadeBy);
        w.U16(kVersionNeeded);
        w.U16(p.flags);
        w.U16(0);
        w.U16(e.modified.time);
        w.U16(e.modified.date);
        w.U32(p.crc);
        w.U32(static_cast<uint32_t>(e.data.size()));
        w.U32(static_cast<uint32_t>(e.data.size()));
        w.U16(static_cast<uint16_t>(e.name.size()));
        w.U16(0);  // extra
        w.U16(0);  // comment
        w.U16(0);  // disk
        w.U16(0);  // internal attributes
        w.U32(0x20);  // external: FILE_ATTRIBUTE_ARCHIVE
        w.U32(p.offset);
        w.Bytes(e.name.data(), e.name.size());
    }
    const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directoryOffset;
    w.U32(kEndSignature);
    w.U16(0);
    w.U16(0);
    // Entries on this disk and in total, the same in a single-volume archive.
    w.U16(static_cast<uint16_t>(entries.size()));
    w.U16(static_cast<uint16_t>(entries.size()));
    w.U32(directorySize);
    w.U32(directoryOffset);
    w.U16(0);  // no comment
    return out;
}
