#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/stored_zip.h"
#include "zip_reader.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(StoredZip, Crc32MatchesTheStandardCheckValueAndContinuesOverPieces) {
    const std::vector<uint8_t> check = Bytes("123456789");
    EXPECT_EQ(Crc32(check), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
    const std::span<const uint8_t> all(check);
    // The CRC of the first four bytes is the start value for the other five, and the result equals
    // the CRC of all nine.
    EXPECT_EQ(Crc32(all.subspan(4), Crc32(all.first(4))), 0xCBF43926u);
}

TEST(StoredZip, ArchiveReadsBackWithEveryEntryIntact) {
    // Bytes of every value, an empty entry and one of odd length.
    std::vector<uint8_t> binary(70000);
    // With an odd factor, each aligned block of 256 bytes takes every value, and the shift makes
    // neighbouring blocks differ; 70000 bytes also exceed a 16-bit length.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    const std::vector<uint8_t> small = Bytes("MZ\x90"), none;
    // DOS time counts seconds in steps of two, so 31 is stored as 15.
    const DosDateTime when = ToDosDateTime(2026, 12, 18, 21, 45, 31);
    const std::vector<ZipEntry> entries = {
        {"Mnemora_install.exe", binary, when}, {"Mnemora.exe", small, when}, {"empty.txt", none, when}};
    const auto zip = BuildStoredZip(entries);
    ASSERT_TRUE(zip.has_value());

    const zip_test::Archive read = zip_test::ReadZip(*zip);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const zip_test::Entry& e = read.entries[i];
        EXPECT_EQ(e.name, entries[i].name);
        EXPECT_EQ(e.method, 0) << e.name;
        EXPECT_TRUE(e.localHeaderAgrees) << e.name;
        EXPECT_EQ(e.data, std::vector<uint8_t>(entries[i].data.begin(), entries[i].data.end())) << e.name;
        EXPECT_EQ(e.crc, e.computedCrc) << e.name;
    }
    // The local header's time and date fields.
    EXPECT_EQ((*zip)[10] | ((*zip)[11] << 8), (21 << 11) | (45 << 5) | 15);
    EXPECT_EQ((*zip)[12] | ((*zip)[13] << 8), ((2026 - 1980) << 9) | (12 << 5) | 18);
}

TEST(StoredZip, EmptyArchiveIsTheBareEndRecordAndBadEntriesAreRefused) {
    const auto empty = BuildStoredZip({});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 22u);
    EXPECT_TRUE(zip_test::ReadZip(*empty).ok);

    const std::vector<uint8_t> data = Bytes("x");
    const std::vector<ZipEntry> unnamed = {{"", data, {}}};
    EXPECT_FALSE(BuildStoredZip(unnamed).has_value());
    // The name length field has 16 bits: 0x10000 characters are one more than it can hold.
    const std::vector<ZipEntry> longName = {{std::string(0x10000, 'a'), data, {}}};
    EXPECT_FALSE(BuildStoredZip(longName).has_value());
}

TEST(StoredZip, DosTimeOutsideItsRangeFallsBackToTheFirstDay) {
    const DosDateTime early = ToDosDateTime(1979, 12, 31, 23, 59, 59);
    // Year offset 0, month 1, day 1: 1 January 1980, with the time reset to midnight as well.
    EXPECT_EQ(early.date, (1 << 5) | 1);
    EXPECT_EQ(early.time, 0);
    const DosDateTime bad = ToDosDateTime(2026, 13, 1, 0, 0, 0);
    EXPECT_EQ(bad.date, (1 << 5) | 1);
}

}  // namespace
