// Arbitrary bytes as an LZARI block: the decoder must stay inside both
// buffers, honour the capacity and run to the declared size. Inputs small
// enough are also encoded and must decode back unchanged.
#include "lang/lzari.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The decode runs to the declared size: bound the work, above the shipped
// archive's size so its block (a seed) is decoded whole.
constexpr uint32_t kMaxDeclared = 512 * 1024;
constexpr size_t kMaxRoundTrip = 8 * 1024;  // past the ring start at 4036, so matches wrap

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void DecodeArbitrary(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    const uint32_t declared = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                              static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (declared > kMaxDeclared)
        return;
    // Capacities below, at and above the declared size, and 0.
    const int32_t cap = static_cast<int32_t>((size * 2654435761u) % (declared + 2u + lzari::kMaxMatch));

    // Exact-size copies so any stray access hits a red zone.
    std::unique_ptr<uint8_t[]> in(new uint8_t[size]);
    std::memcpy(in.get(), data, size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[cap > 0 ? cap : 1]);

    CLzariDecoder dec;
    dec.Decode(in.get(), size, out.get(), cap);
    const size_t room = cap > 0 ? static_cast<size_t>(cap - 1) : 0;
    Check(dec.DeclaredSize() == declared);
    Check(dec.StoredCount() <= room);
    Check(dec.StoredCount() >= (declared < room ? declared : room));
    Check(dec.StoredCount() <= declared + lzari::kMaxMatch - 1);
}

void RoundTrip(const uint8_t* data, size_t size)
{
    if (size > kMaxRoundTrip)
        return;
    const std::vector<uint8_t> block = LzariEncode(data, size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[size + 1]);
    CLzariDecoder dec;
    dec.Decode(block.data(), block.size(), out.get(), static_cast<int32_t>(size + 1));
    Check(dec.DeclaredSize() == size);
    Check(dec.StoredCount() == size);
    Check(size == 0 || std::memcmp(out.get(), data, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeArbitrary(data, size);
    RoundTrip(data, size);
    return 0;
}
