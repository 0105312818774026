/*
 * Checks the LZARI encoder, decoder and frequency model against stored reference files, generated
 * data and damaged input. A block starts with its unpacked size in four little-endian bytes,
 * followed by the coded stream. The decoder stores at most one byte less than the capacity it is
 * given, so a test that wants the whole output passes the size plus one. Most tests go through
 * Decode or DecodeAll, which use tight heap buffers; those that look for stray writes call the
 * decoder on a larger prefilled buffer. Random input comes from fixed seeds, so a failure can be
 * repeated.
 */
#include "lang/lzari.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened records a failure and yields an empty vector, because a fatal
// assertion cannot be used in a function that returns a value. Binary mode keeps line-end bytes
// from being translated on Windows.
Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string VectorPath(const std::string& name, const char* ext)
{
    return std::string(MNEMORA_TESTDATA_DIR) + "/lzari/" + name + ext;
}

// Each name stands for a pair of files: ".bin" holds the plain bytes and ".lzari" the block they
// pack to.
const char* const kVectors[] = {"empty", "one_byte", "short_ascii", "run_10000", "utf16_sections", "random_20k"};

// Decodes from an exact-size heap copy of the block into an exact-size heap
// buffer, so any stray access lands in ASan's red zones.
struct DecodeResult {
    // Only the bytes the decoder reports as stored, which may be fewer or more than the declared
    // size.
    Bytes stored;
    uint32_t declared;
};

DecodeResult Decode(const Bytes& block, int32_t capacity)
{
    // An empty block still gets one byte, so the decoder is handed a real pointer together with
    // size 0.
    std::unique_ptr<uint8_t[]> in(new uint8_t[block.size() ? block.size() : 1]);
    if (!block.empty())
        std::memcpy(in.get(), block.data(), block.size());
    // Zero and negative capacities are legal input and must store nothing; they get a one-byte
    // buffer. The unchanged capacity goes to the decoder.
    const size_t outSize = capacity > 0 ? static_cast<size_t>(capacity) : 1;
    std::unique_ptr<uint8_t[]> out(new uint8_t[outSize]);
    CLzariDecoder dec;
    dec.Decode(in.get(), block.size(), out.get(), capacity);
    // A capacity of 50 allows 49 stored bytes.
    EXPECT_LE(dec.StoredCount(), capacity > 0 ? static_cast<size_t>(capacity - 1) : 0u);
    // The min keeps this copy inside the buffer even if the decoder reports too large a count, so
    // the failure recorded above does not turn into a stray read by the test itself.
    return {Bytes(out.get(), out.get() + std::min(dec.StoredCount(), outSize)), dec.DeclaredSize()};
}

// Takes the capacity from the block's own header, so it suits blocks whose size field can be
// believed. A block shorter than four bytes counts as declaring 0.
Bytes DecodeAll(const Bytes& block)
{
    uint32_t declared = 0;
    if (block.size() >= 4)
        std::memcpy(&declared, block.data(), 4);  // little-endian host
    // The extra byte is the one the decoder never fills: a declared size of 10000 needs capacity
    // 10001. It also cuts off any bytes of a last match that would run past the declared size.
    DecodeResult r = Decode(block, static_cast<int32_t>(declared) + 1);
    EXPECT_EQ(r.declared, declared);
    return r.stored;
}

// Builds the size from single bytes, so the host's byte order does not matter: 0x10 0x27 0 0 gives
// 0x2710, or 10000. The block must have at least four bytes; nothing is checked here.
uint32_t DeclaredOf(const Bytes& block)
{
    return static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
           static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
}

Bytes RandomBytes(size_t n, uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, so the same bytes appear on every
    // platform.
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// Word salad: compressible, with matches at many distances, far past the ring.
Bytes Words(size_t n, uint32_t seed)
{
    static const char* const words[] = {"memory ", "optimization ", "\r\n", "start ", "=", "1",
                                        "page ",   "working set ",   "##",   "text ",  "\t", "Mnemora "};
    std::mt19937 rng(seed);
    Bytes b;
    // The loop adds whole words and may pass n by up to 12 bytes, as the longest word has 13. The
    // spare 16 avoid a reallocation before resize cuts back to exactly n.
    b.reserve(n + 16);
    while (b.size() < n) {
        const char* w = words[rng() % std::size(words)];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

Bytes Repeat(const std::string& unit, size_t times)
{
    Bytes b;
    for (size_t i = 0; i < times; ++i)
        b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

TEST(Lzari, ReferenceVectorsDecodeExactly)
{
    for (const char* name : kVectors) {
        SCOPED_TRACE(name);
        const Bytes bin = ReadFile(VectorPath(name, ".bin"));
        const Bytes lz = ReadFile(VectorPath(name, ".lzari"));
        ASSERT_GE(lz.size(), 4u);
        // The capacity comes from the plain file and not from the header, so a wrong size in the
        // block shows up as a mismatch and does not change the buffer.
        const DecodeResult r = Decode(lz, static_cast<int32_t>(bin.size()) + 1);
        EXPECT_EQ(r.declared, bin.size());
        EXPECT_EQ(r.stored, bin);
    }
}

// Equality with the stored block is stricter than a round trip: an encoder that chose other
// matches could still decode correctly but would fail here. The second check shows that the output
// also decodes.
TEST(Lzari, EncoderReproducesReferenceVectorsByteForByte)
{
    for (const char* name : kVectors) {
        SCOPED_TRACE(name);
        const Bytes bin = ReadFile(VectorPath(name, ".bin"));
        const Bytes lz = ReadFile(VectorPath(name, ".lzari"));
        const Bytes ours = LzariEncode(bin.data(), bin.size());
        EXPECT_EQ(ours, lz);
        EXPECT_EQ(DecodeAll(ours), bin);
    }
}

TEST(Lzari, RoundTrips)
{
    // Unique random bytes around ring position 4095 (input index 60), then a
    // copy of them: the only match source crosses the wrap.
    Bytes wrap = RandomBytes(300, 7);
    wrap.insert(wrap.end(), wrap.begin() + 40, wrap.begin() + 100);
    // The same with the copy far away, so the source is at the far end of the ring.
    Bytes farWrap = RandomBytes(4000, 8);
    farWrap.insert(farWrap.end(), farWrap.begin() + 3980, farWrap.begin() + 4000);
    // 200 spaces can match the ring's initial fill before any input has been seen; the final "x"
    // makes the decoder leave that match and go on correctly.
    Bytes leadingSpaces(200, ' ');
    leadingSpaces.push_back('x');
    Bytes runThenText = Repeat("z", 5000);
    const Bytes tail = Words(3000, 3);
    runThenText.insert(runThenText.end(), tail.begin(), tail.end());

    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x00}},
        {"one 0xFF", {0xFF}},
        {"two bytes", {'a', 'b'}},
        {"exactly F", Repeat("0123456789", 6)},
        {"run of one byte", Repeat("a", 10000)},
        {"overlapping period 2", Repeat("ab", 3000)},
        {"overlapping period 7", Repeat("abcdefg", 900)},
        {"leading spaces match the ring fill", leadingSpaces},
        {"match source crosses the ring end", wrap},
        {"match source at the far end of the ring", farWrap},
        {"run then text", runThenText},
        {"all byte values", [] {
             Bytes b;
             for (int k = 0; k < 3; ++k)
                 for (int i = 0; i < 256; ++i)
                     b.push_back(static_cast<uint8_t>(i));
             return b;
         }()},
        {"random forces model halving", RandomBytes(70000, 11)},
        {"text over several ring lengths", Words(40000, 5)},
        {"more than 1 MiB", Words((1u << 20) + 12345, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = LzariEncode(c.data.data(), c.data.size());
        // Fatal because DeclaredOf reads the first four bytes unchecked.
        ASSERT_GE(block.size(), 4u);
        EXPECT_EQ(DeclaredOf(block), c.data.size());
        EXPECT_EQ(DecodeAll(block), c.data);
    }
}

TEST(Lzari, CapacityBoundsTheStoredPrefix)
{
    const Bytes bin = ReadFile(VectorPath("short_ascii", ".bin"));
    const Bytes lz = ReadFile(VectorPath("short_ascii", ".lzari"));
    const int32_t declared = static_cast<int32_t>(bin.size());
    // Covers both sides of each limit: -5, 0 and 1 store nothing, 2 stores one byte, the declared
    // size loses the last byte, and one more than that stores everything. A larger capacity adds
    // nothing.
    const int32_t capacities[] = {-5, 0, 1, 2, 50, declared, declared + 1, declared + 100};
    for (int32_t cap : capacities) {
        SCOPED_TRACE(cap);
        // The 16 bytes past the capacity act as a guard zone, filled with 0xAA like the rest.
        const size_t bufSize = static_cast<size_t>(std::max(cap, 1)) + 16;
        Bytes buf(bufSize, 0xAA);
        CLzariDecoder dec;
        dec.Decode(lz.data(), lz.size(), buf.data(), cap);
        const size_t expect = static_cast<size_t>(std::clamp(cap - 1, 0, declared));
        EXPECT_EQ(dec.DeclaredSize(), bin.size());
        EXPECT_EQ(dec.StoredCount(), expect);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(expect), bin.begin()));
        // Everything behind the stored prefix must keep its fill, including the last byte inside
        // the capacity. The decoder therefore writes no terminator there.
        EXPECT_TRUE(std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(expect), buf.end(),
                                [](uint8_t b) { return b == 0xAA; }));
    }
}

TEST(Lzari, DeclaredSizeZeroLeavesBufferUntouched)
{
    const Bytes blocks[] = {
        {0, 0, 0, 0},
        {0, 0, 0, 0, 0x12, 0x34, 0xFF, 0x00},  // a stream behind it is not read
        {},                                   // no room for a header at all
        {0x05, 0x00, 0x00},
    };
    for (const Bytes& block : blocks) {
        SCOPED_TRACE(block.size());
        // The fill is a value the decoder has no reason to write, so a single stored byte would
        // show in the comparison.
        Bytes buf(64, 0x5C);
        CLzariDecoder dec;
        dec.Decode(block.data(), block.size(), buf.data(), static_cast<int32_t>(buf.size()));
        EXPECT_EQ(dec.DeclaredSize(), 0u);
        EXPECT_EQ(dec.StoredCount(), 0u);
        EXPECT_EQ(buf, Bytes(64, 0x5C));
    }
}

// Decoding ends at the declared size and not at the end of the input, so a block may be followed
// by padding or by unrelated data.
TEST(Lzari, TrailingBytesAreIgnored)
{
    for (const char* name : kVectors) {
        SCOPED_TRACE(name);
        const Bytes bin = ReadFile(VectorPath(name, ".bin"));
        Bytes lz = ReadFile(VectorPath(name, ".lzari"));
        Bytes spaces = lz;
        spaces.insert(spaces.end(), 4096, ' ');
        Bytes junk = lz;
        const Bytes r = RandomBytes(100, 99);
        junk.insert(junk.end(), r.begin(), r.end());
        EXPECT_EQ(DecodeAll(spaces), bin);
        EXPECT_EQ(DecodeAll(junk), bin);
    }
}

TEST(Lzari, BitsPastTheEndReadAsOnes)
{
    // A truncated block must decode exactly like the same block padded with
    // 0xFF bytes, and must stay inside both buffers.
    const Bytes lz = ReadFile(VectorPath("utf16_sections", ".lzari"));
    const uint32_t declared = DeclaredOf(lz);
    // Length 4 leaves only the header, so the whole output comes from the ones read past the end.
    // The last length drops a single byte.
    for (size_t len : {size_t{4}, size_t{5}, size_t{6}, size_t{40}, size_t{777}, lz.size() / 2, lz.size() - 1}) {
        SCOPED_TRACE(len);
        const Bytes cut(lz.begin(), lz.begin() + static_cast<std::ptrdiff_t>(len));
        Bytes padded = cut;
        padded.resize(lz.size() + 64, 0xFF);
        const Bytes a = DecodeAll(cut);
        // Missing input does not shorten the result: the full declared size is produced, and the
        // capacity of declared + 1 holds back any overshoot.
        EXPECT_EQ(a.size(), declared);
        EXPECT_EQ(a, DecodeAll(padded));
    }
}

// Damage cannot stop the decode early: it runs to the declared size, and only
// a last match may overshoot it, by at most F - 1 bytes.
void ExpectRunToDeclaredSize(const DecodeResult& r, size_t declared, int32_t cap)
{
    // With declared 10000, capacity 20000 and a longest match of 60, between 10000 and 10059 bytes
    // may be stored. With capacity 1000 both bounds shrink to 999, so the count must be exactly
    // that.
    const size_t room = static_cast<size_t>(cap - 1);
    EXPECT_GE(r.stored.size(), std::min(declared, room));
    EXPECT_LE(r.stored.size(), std::min(declared + lzari::kMaxMatch - 1, room));
}

TEST(Lzari, DamagedBlocksStayInBounds)
{
    const Bytes lz = ReadFile(VectorPath("utf16_sections", ".lzari"));
    const Bytes bin = ReadFile(VectorPath("utf16_sections", ".bin"));
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        Bytes bad = lz;
        const size_t flips = 1 + rng() % 8;
        size_t first = bad.size();
        for (size_t f = 0; f < flips; ++f) {
            // Starting at 4 keeps the size field intact, which is why bin.size() is still the
            // declared size in the check below.
            const size_t at = 4 + rng() % (bad.size() - 4);
            first = std::min(first, at);
            bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        // Every third round also cuts the block short, to no less than its header, so damage and
        // missing input are tested together.
        if (round % 3 == 0)
            bad.resize(4 + rng() % (bad.size() - 4));
        // Runs from 1, where nothing may be stored, to 200 above the plain size, where an
        // overshooting last match has room.
        const int32_t cap = static_cast<int32_t>(1 + rng() % (bin.size() + 200));
        SCOPED_TRACE(round);
        const DecodeResult r = Decode(bad, cap);
        ExpectRunToDeclaredSize(r, bin.size(), cap);
    }
    // Pure noise with a moderate declared size, and a stream of zeros.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        Bytes noise = RandomBytes(64 + seed * 37, seed);
        // Lies between 1 and 50000: seed 0 gives 1, seed 7 gives 55433 % 50000 + 1 = 5434. Writing
        // it over the first four noise bytes keeps the decode from running for billions of bytes.
        const uint32_t declared = 1 + (seed * 7919u) % 50000u;
        std::memcpy(noise.data(), &declared, 4);
        const DecodeResult r = Decode(noise, 1000);
        EXPECT_EQ(r.declared, declared);
        ExpectRunToDeclaredSize(r, declared, 1000);
    }
    Bytes zeros(256, 0);
    zeros[0] = 0x10;
    zeros[1] = 0x27;  // 10000
    ExpectRunToDeclaredSize(Decode(zeros, 20000), 10000, 20000);
}

// Symbols count from 1 and codes from 0, and the two tables map between them. An update first
// moves the code to the lowest symbol with the same frequency, then adds one there, which keeps
// the frequencies in falling order without sorting.
TEST(LzariModel, IncrementGoesToLowestSymbolOfEqualRun)
{
    CLzariModel m;
    // All frequencies equal: code 4 (symbol 5) swaps with symbol 1.
    m.Update(5);
    EXPECT_EQ(m.sym_to_char[1], 4);
    EXPECT_EQ(m.sym_to_char[5], 0);
    EXPECT_EQ(m.char_to_sym[4], 1);
    EXPECT_EQ(m.char_to_sym[0], 5);
    EXPECT_EQ(m.sym_freq[1], 2);
    EXPECT_EQ(m.sym_freq[5], 1);
    EXPECT_EQ(m.sym_cum[0], lzari::kSymbols + 1);
    // sym_cum[s] is the sum of the frequencies after s, so the increment of symbol 1 raises only
    // the total at index 0. The other kSymbols - 1 symbols still have frequency 1 each.
    EXPECT_EQ(m.sym_cum[1], lzari::kSymbols - 1);
    // Symbol 1 now stands alone; updating it needs no swap.
    m.Update(1);
    EXPECT_EQ(m.sym_to_char[1], 4);
    EXPECT_EQ(m.sym_freq[1], 3);
    // Symbol 3 is in the run 2..314 of frequency 1: it trades places with 2.
    m.Update(3);
    EXPECT_EQ(m.sym_to_char[2], 2);
    EXPECT_EQ(m.sym_to_char[3], 1);
    EXPECT_EQ(m.sym_freq[2], 2);
}

TEST(LzariModel, HalvingRoundsEachFrequencyUp)
{
    CLzariModel m;
    std::mt19937 rng(7);
    // Spread the frequencies (odd and even values) until the next update halves.
    while (m.sym_cum[0] < lzari::kMaxCum) {
        const int code = static_cast<int>(std::min<uint32_t>(rng() % 314, rng() % 40));
        // Codes move between symbols as they gain frequency, so the current symbol must be looked
        // up before each update.
        m.Update(m.char_to_sym[code]);
    }
    uint16_t before[lzari::kSymbols + 1];
    std::memcpy(before, m.sym_freq, sizeof before);
    const int code = 200;  // a rare code, so it sits in a long run of equal frequencies
    const int sym = m.char_to_sym[code];
    m.Update(sym);
    // The update may have moved the code to the front of its run, so its symbol is looked up again
    // to find where the increment went.
    const int bumped = m.char_to_sym[code];
    unsigned total = 0;
    for (int s = 1; s <= lzari::kSymbols; ++s) {
        // Rounding up turns 5 into 3, 4 into 2 and 1 into 1, so no frequency reaches 0 and every
        // symbol stays codable. The increment comes after the halving, hence the extra one for the
        // bumped symbol.
        const unsigned halved = (before[s] + 1u) / 2u;
        EXPECT_EQ(m.sym_freq[s], s == bumped ? halved + 1 : halved) << s;
        total += m.sym_freq[s];
    }
    EXPECT_EQ(m.sym_cum[0], total);
    EXPECT_LE(bumped, sym);
}

TEST(LzariModel, StaysConsistentThroughHalving)
{
    CLzariModel m;
    std::mt19937 rng(42);
    bool halved = false;
    for (int step = 0; step < 200000; ++step) {
        // Skewed code choice so frequencies spread out.
        const int code = static_cast<int>(std::min<uint32_t>(rng() % 314, rng() % 314));
        const unsigned before = m.sym_cum[0];
        m.Update(m.char_to_sym[code]);
        // An ordinary update raises the total by one, so a fall can only mean that the model
        // halved.
        if (m.sym_cum[0] < before)
            halved = true;
        ASSERT_LE(m.sym_cum[0], lzari::kMaxCum);
    }
    EXPECT_TRUE(halved);
    unsigned sum = 0;
    // Walks from the last symbol down, so that sum holds the frequencies after s when sym_cum[s]
    // is compared, and the full total when the loop ends.
    for (int s = lzari::kSymbols; s >= 1; --s) {
        EXPECT_EQ(m.sym_cum[s], sum) << s;
        sum += m.sym_freq[s];
        EXPECT_GE(m.sym_freq[s], 1u);
        if (s > 1) {
            EXPECT_GE(m.sym_freq[s - 1], m.sym_freq[s]) << s;
        }
        // The two tables must stay inverse to each other through every swap, or a code would be
        // looked up under another code's symbol.
        EXPECT_EQ(m.char_to_sym[m.sym_to_char[s]], s);
    }
    EXPECT_EQ(m.sym_cum[0], sum);
    // Slot 0 is no symbol. Its frequency of 0 differs from every real one, which is at least 1, so
    // slot 0 cannot belong to a run of equal frequencies.
    EXPECT_EQ(m.sym_freq[0], 0u);
}

}  // namespace
