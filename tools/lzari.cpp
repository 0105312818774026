// lzari encode IN OUT | lzari decode IN OUT
#include "lang/lzari.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Returns 2, which lets a caller tell wrong arguments from a failed run, which gives 1.
int Usage()
{
    std::fputs("usage: lzari encode IN OUT\n"
               "       lzari decode IN OUT\n"
               "encode writes a 4-byte little-endian size and the coded stream;\n"
               "decode reverses it.\n",
               stderr);
    return 2;
}

bool ReadFile(const char* path, std::vector<uint8_t>& data)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    // An empty file is a success with empty data; false means it could not be opened or a read
    // broke off.
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool WriteFile(const char* path, const uint8_t* data, size_t size)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing first flushes the buffer, so a disk that fills up at the last moment still shows in
    // fail().
    f.close();
    return !f.fail();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    const bool encode = std::strcmp(argv[1], "encode") == 0;
    if (!encode && std::strcmp(argv[1], "decode") != 0)
        return Usage();

    std::vector<uint8_t> in;
    if (!ReadFile(argv[2], in)) {
        std::fprintf(stderr, "lzari: cannot read %s\n", argv[2]);
        return 1;
    }

    std::vector<uint8_t> out;
    if (encode) {
        try {
            // The result is written unchanged, so the size field described in the usage text has
            // to come from the encoder itself.
            out = LzariEncode(in.data(), in.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lzari: %s: %s\n", argv[2], e.what());
            return 1;
        }
    } else {
        if (in.size() < 4) {
            std::fprintf(stderr, "lzari: %s: too short for a block header\n", argv[2]);
            return 1;
        }
        // Bytes 10 27 00 00 give 0x2710, or 10000. Widening before the shift keeps a high top byte
        // out of the sign bit of an int.
        const uint32_t declared = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                                  static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
        // The decoder stores at most capacity - 1 bytes.
        if (declared >= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            std::fprintf(stderr, "lzari: %s: declared size %u is too large\n", argv[2], declared);
            return 1;
        }
        // The spare byte makes room for all declared bytes: 10000 declared needs a capacity of
        // 10001. The limit above keeps that sum within int32_t, the largest accepted size
        // 2147483646 giving 2147483647.
        out.resize(static_cast<size_t>(declared) + 1);
        CLzariDecoder dec;
        dec.Decode(in.data(), in.size(), out.data(), static_cast<int32_t>(out.size()));
        // Cuts the buffer to what the decoder reports as stored, which also drops the spare byte.
        out.resize(dec.StoredCount());
    }

    // OUT is first opened here, so a failure further up leaves an existing file as it was.
    if (!WriteFile(argv[3], out.data(), out.size())) {
        std::fprintf(stderr, "lzari: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
