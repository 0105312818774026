#pragma once
// LZARI: LZ77 over a 4096-byte ring with adaptive arithmetic coding of
// literals/lengths and a fixed position model. Decoder and encoder share
// the model code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzari {
inline constexpr int kRingSize = 4096;     // N: positions are 12-bit
inline constexpr int kMaxMatch = 60;       // F
inline constexpr int kThreshold = 2;       // shorter matches go out as literals
inline constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // 314 codes
inline constexpr int kRingFill = kRingSize - kMaxMatch;        // 4036 spaces
inline constexpr uint32_t kQ1 = 0x8000, kQ2 = 0x10000, kQ3 = 0x18000, kQ4 = 0x20000;
inline constexpr uint32_t kMaxCum = kQ1 - 1;
inline constexpr int kInitialBits = 17;
}  // namespace lzari

// Adaptive literal/length model plus the fixed position table. Symbols are
// 1..314, kept sorted by falling frequency so frequent codes sit near 1.
class CLzariModel {
public:
    CLzariModel() { Start(); }
    void Start();
    void Update(int sym);

    // sym_cum[k] = sum of sym_freq over symbols above k; sym_cum[0] is the total.
    uint16_t char_to_sym[lzari::kSymbols];
    uint16_t sym_to_char[lzari::kSymbols + 1];
    uint16_t sym_freq[lzari::kSymbols + 1];  // [0] stays 0: stops the tie-break walk
    uint16_t sym_cum[lzari::kSymbols + 1];

    // position_cum[p] for p = 0..4096; never adapts.
    static const std::array<uint16_t, lzari::kRingSize + 1>& PositionCum();
};

class CLzariDecoder {
public:
    // Decodes one block (4-byte little-endian declared size + coded stream)
    // into out. Stores at most capacity - 1 bytes; never reads past
    // block + blockSize. Bits past the end of the block read as 1.
    // Decoding always runs to the declared size, whatever the capacity.
    void Decode(const uint8_t* block, size_t blockSize, uint8_t* out, int32_t capacity);
    uint32_t DeclaredSize() const { return declaredSize_; }
    // Bytes actually stored by the last Decode.
    size_t StoredCount() const { return stored_; }

private:
    uint32_t declaredSize_ = 0;
    size_t stored_ = 0;
    CLzariModel model_;
    uint8_t ring_[lzari::kRingSize];
};

// Produces a block the decoder turns back into exactly data[0..size).
// Throws std::length_error when size does not fit the 32-bit header.
std::vector<uint8_t> LzariEncode(const uint8_t* data, size_t size);
