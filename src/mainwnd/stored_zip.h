#pragma once
// A ZIP archive of stored (uncompressed) entries with their CRC-32, built in
// memory: the mail command packs the program this way, without the shell's
// compressed-folder handler. Portable.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// CRC-32 (the ZIP polynomial, reflected 0xEDB88320); pass the previous
// result to continue over a further piece.
uint32_t Crc32(std::span<const uint8_t> data, uint32_t previous = 0);

// MS-DOS date and time as ZIP headers store them (two-second steps; years
// before 1980 are stored as 1980-01-01 00:00).
struct DosDateTime {
    uint16_t time = 0;
    uint16_t date = (1 << 5) | 1;
};
DosDateTime ToDosDateTime(int year, int month, int day, int hour, int minute, int second);

struct ZipEntry {
    std::string name;  // UTF-8, forward slashes for folders
    std::span<const uint8_t> data;
    DosDateTime modified;
};

// The whole archive; nullopt when it cannot be a plain ZIP file (an entry or
// the archive at 4 GiB or more, more than 65535 entries, a name of 64 KiB or
// more, or an empty name).
std::optional<std::vector<uint8_t>> BuildStoredZip(std::span<const ZipEntry> entries);
