#pragma once
// LZARI: LZ77 over a 4096-byte ring with adaptive arithmetic coding of
// literals/lengths and a fixed position model. Decoder and encoder share
// the model code.
#include <cstddef>
#include <cstdint>
#include <vector>

class CLzariDecoder {
public:
    // Decodes one block (4-byte little-endian declared size + coded stream)
    // into out. Stores at most capacity - 1 bytes; never reads past
    // block + blockSize. Bits past the end of the block read as 1.
    void Decode(const uint8_t* block, size_t blockSize, uint8_t* out, int32_t capacity);
    uint32_t DeclaredSize() const { return declaredSize_; }
    // Bytes actually stored by the last Decode.
    size_t StoredCount() const { return stored_; }

private:
    uint32_t declaredSize_ = 0;
    size_t stored_ = 0;
};

// Produces a block the decoder turns back into exactly data[0..size).
std::vector<uint8_t> LzariEncode(const uint8_t* data, size_t size);
