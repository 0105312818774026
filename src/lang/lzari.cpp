/*
 * Compresses and expands byte blocks by replacing repeats with matches into a ring of recent
 * bytes, then coding literals, lengths and positions arithmetically. CLzariModel adapts its symbol
 * frequencies as it goes, while match positions use a fixed table. For each symbol the encoder
 * narrows the interval low..high and sends the bits already settled; the decoder uses those bits
 * to find the same symbol and repeats the narrowing. Both sides must start with the same ring
 * content and update the model after the same symbols, or the rest of the stream decodes wrongly.
 */
#include "lang/lzari.h"

#include <cstring>
#include <memory>
#include <stdexcept>

using namespace lzari;

namespace {

// Position p has the weight cum[p] - cum[p + 1], so near positions get wider intervals and cost
// fewer bits: 10000 / 201 = 49 for p = 0, but 10000 / 4296 = 2 for p = 4095.
constexpr std::array<uint16_t, kRingSize + 1> MakePositionCum()
{
    std::array<uint16_t, kRingSize + 1> cum{};
    cum[kRingSize] = 0;
    for (int i = kRingSize; i >= 1; --i)
        cum[i - 1] = static_cast<uint16_t>(cum[i] + 10000 / (i + 200));
    return cum;
}

constexpr std::array<uint16_t, kRingSize + 1> kPositionCum = MakePositionCum();
// Pins the table, because other values would move the position intervals and make existing streams
// undecodable.
static_assert(kPositionCum[0] == 28568 && kPositionCum[1] == 28519 && kPositionCum[4095] == 2);

}  // namespace

const std::array<uint16_t, kRingSize + 1>& CLzariModel::PositionCum() { return kPositionCum; }

// Symbols are ranks in order of falling frequency, and sym_cum[i] is the sum of the frequencies
// behind rank i, so sym_cum[0] is the total. Every character starts with frequency 1: character 0
// is symbol 1 and the total is kSymbols.
void CLzariModel::Start()
{
    sym_cum[kSymbols] = 0;
    for (int sym = kSymbols; sym >= 1; --sym) {
        const int ch = sym - 1;
        char_to_sym[ch] = static_cast<uint16_t>(sym);
        sym_to_char[sym] = static_cast<uint16_t>(ch);
        sym_freq[sym] = 1;
        sym_cum[sym - 1] = static_cast<uint16_t>(sym_cum[sym] + 1);
    }
    // Rank 0 is a sentinel: real frequencies never drop below 1, so the backward walk in Update
    // stops at rank 1 at the latest.
    sym_freq[0] = 0;
}

void CLzariModel::Update(int sym)
{
    if (sym_cum[0] >= kMaxCum) {
        unsigned c = 0;
        for (int i = kSymbols; i > 0; --i) {
            sym_cum[i] = static_cast<uint16_t>(c);
            // Halving rounds up, so 1 stays 1 and 5 becomes 3. No symbol loses its interval, and
            // the falling order is kept.
            sym_freq[i] = static_cast<uint16_t>((sym_freq[i] + 1u) >> 1);
            c += sym_freq[i];
        }
        sym_cum[0] = static_cast<uint16_t>(c);
    }
    // The increment goes to the lowest symbol of the run of equal frequencies,
    // which keeps the table sorted without a full reorder.
    int i = sym;
    while (sym_freq[i] == sym_freq[i - 1])
        --i;
    // With frequencies 4, 2, 2, 2 and sym = 4, i is 2: the characters of ranks 2 and 4 trade
    // places and the frequencies become 4, 3, 2, 2. Only the character maps need swapping, as both
    // frequencies were equal.
    if (i < sym) {
        const uint16_t chI = sym_to_char[i];
        const uint16_t chSym = sym_to_char[sym];
        sym_to_char[i] = chSym;
        sym_to_char[sym] = chI;
        char_to_sym[chI] = static_cast<uint16_t>(sym);
        char_to_sym[chSym] = static_cast<uint16_t>(i);
    }
    ++sym_freq[i];
    // sym_cum[0..i-1] += 1, four entries per step: every entry stays below
    // 0x8000, so no lane carries into the next.
    int k = 0;
    for (; k + 4 <= i; k += 4) {
        uint64_t v;
        std::memcpy(&v, &sym_cum[k], sizeof v);
        v += 0x0001000100010001ull;
        std::memcpy(&sym_cum[k], &v, sizeof v);
    }
    for (; k < i; ++k)
        ++sym_cum[k];
}

// ---------------------------------------------------------------- decoder

namespace {

class CBitReader {
public:
    CBitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}
    uint32_t Next()
    {
        // Bits come highest first. The mask starts at 0, so the first call already loads a byte.
        mask_ >>= 1;
        if (mask_ == 0) {
            byte_ = p_ < end_ ? *p_++ : 0xFFu;  // past the end every bit is 1
            mask_ = 0x80;
        }
        return (byte_ & mask_) != 0;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint32_t byte_ = 0;
    uint32_t mask_ = 0;
};

}  // namespace

void CLzariDecoder::Decode(const uint8_t* block, size_t blockSize, uint8_t* out, int32_t capacity)
{
    declaredSize_ = 0;
    stored_ = 0;
    // A block too short for its header has nothing to declare.
    if (block == nullptr || blockSize < 4)
        return;
    declaredSize_ = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                    static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
    if (declaredSize_ == 0)
        return;

    CBitReader bits(block + 4, block + blockSize);
    uint32_t low = 0, high = kQ4, value = 0;
    for (int i = 0; i < kInitialBits; ++i)
        value = 2 * value + bits.Next();

    CLzariModel& m = model_;
    m.Start();
    // Must equal the encoder's starting window, because early matches may point into these bytes
    // before any output has replaced them.
    std::memset(ring_, ' ', kRingFill);
    std::memset(ring_ + kRingFill, 0, kRingSize - kRingFill);
    unsigned r = kRingFill;

    int32_t stored = 0;
    auto emit = [&](uint8_t c) {
        // Keeps the last byte of out unwritten: a capacity of 5 stores at most 4 bytes. Output
        // beyond that is dropped, but decoding goes on until the declared size is produced.
        if (stored + 1 < capacity)
            out[stored++] = c;
    };
    // Doubles the interval until it is wide enough again, taking in one new bit each time. value
    // is moved by the same amounts as low and high, so it keeps its place between them.
    auto normalise = [&] {
        for (;;) {
            if (low >= kQ2) {
                value -= kQ2;
                low -= kQ2;
                high -= kQ2;
            } else if (low >= kQ1 && high <= kQ3) {
                value -= kQ1;
                low -= kQ1;
                high -= kQ1;
            } else if (high > kQ2) {
                break;
            }
            low += low;
            high += high;
            value = 2 * value + bits.Next();
        }
    };
    const uint16_t* posCum = kPositionCum.data();

    // 64-bit so a last match near a 4 GiB declared size cannot wrap the count.
    uint64_t produced = 0;
    while (produced < declaredSize_) {
        // Symbol. After normalising, high - low > Q1 > any total, so the
        // division never sees 0 and every symbol keeps a non-empty interval.
        uint32_t range = high - low;
        uint32_t total = m.sym_cum[0];
        // Scales value back to a cumulative count, then searches for the smallest i with
        // sym_cum[i] <= x. Right after Start, x = total - 1 gives symbol 1.
        uint32_t x = ((value - low + 1) * total - 1) / range;
        int i = 1, j = kSymbols;
        while (i < j) {
            const int k = (i + j) >> 1;
            if (m.sym_cum[k] > x)
                i = k + 1;
            else
                j = k;
        }
        // high is set first because both lines need the old low.
        high = low + range * m.sym_cum[i - 1] / total;
        low = low + range * m.sym_cum[i] / total;
        normalise();
        // Read before Update, which may hand rank i to another character.
        const unsigned c = m.sym_to_char[i];
        m.Update(i);

        if (c < 256) {
            emit(static_cast<uint8_t>(c));
            ring_[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (kRingSize - 1);
            ++produced;
            continue;
        }

        // Position, from the fixed table.
        range = high - low;
        total = posCum[0];
        x = ((value - low + 1) * total - 1) / range;
        i = 1;
        j = kRingSize;
        while (i < j) {
            const int k = (i + j) >> 1;
            if (posCum[k] > x)
                i = k + 1;
            else
                j = k;
        }
        const unsigned p = static_cast<unsigned>(i - 1);
        high = low + range * posCum[p] / total;
        low = low + range * posCum[p + 1] / total;
        normalise();

        // p counts back from the byte written last, so p = 0 means the one at r - 1.
        unsigned src = (r - p - 1) & (kRingSize - 1);
        // Codes from 256 up are match lengths: 256 stands for kThreshold + 1, the shortest match
        // sent.
        const unsigned len = c - (255 - kThreshold);
        produced += len;
        // Byte by byte: source and destination may overlap.
        for (unsigned k = 0; k < len; ++k) {
            const uint8_t b = ring_[src];
            src = (src + 1) & (kRingSize - 1);
            emit(b);
            ring_[r] = b;
            r = (r + 1) & (kRingSize - 1);
        }
    }
    stored_ = static_cast<size_t>(stored);
}

// ---------------------------------------------------------------- encoder

namespace {

// LZ77 with a binary-tree match finder over the ring, feeding the same
// arithmetic coder and models the decoder mirrors.
class CLzariEncoder {
public:
    std::vector<uint8_t> Encode(const uint8_t* data, size_t size);

private:
    // The index just past the ring means "no node". dad_ has a slot for it, so relinking a missing
    // child can write dad_[kNil] without a test.
    static constexpr int kNil = kRingSize;

    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);

    void PutBit(unsigned bit);
    void Output(unsigned bit);
    void Shift();
    void EncodeChar(int ch);
    void EncodePosition(int position);
    void EncodeEnd();

    // The ring plus a mirror of its first F-1 bytes, so matches compare
    // straight across the wrap.
    uint8_t textBuf_[kRingSize + kMaxMatch - 1] = {};
    int lson_[kRingSize + 1];
    int rson_[kRingSize + 257];  // 4097..4352: one tree root per first byte
    int dad_[kRingSize + 1];
    int matchPosition_ = 0;
    int matchLength_ = 0;

    CLzariModel model_;
    // Encode does not reset the coder state that starts here, so one object serves for one Encode.
    uint32_t low_ = 0, high_ = kQ4;
    unsigned shifts_ = 0;
    unsigned bitBuffer_ = 0, bitMask_ = 0x80;
    std::vector<uint8_t>* out_ = nullptr;
};

void CLzariEncoder::InitTree()
{
    for (int i = kRingSize + 1; i <= kRingSize + 256; ++i)
        rson_[i] = kNil;
    // A parent of kNil marks a slot that is not in any tree; DeleteNode relies on this to ignore
    // such slots.
    for (int i = 0; i < kRingSize; ++i)
        dad_[i] = kNil;
}

// Walks the tree of strings sharing the key's first byte, leaves the longest match in matchLength_
// and matchPosition_, and hangs r where the walk runs out. The comparison reads up to kMaxMatch
// bytes from r, so new input must be in textBuf_ before the call.
void CLzariEncoder::InsertNode(int r)
{
    int cmp = 1;
    const uint8_t* key = &textBuf_[r];
    int p = kRingSize + 1 + key[0];
    rson_[r] = lson_[r] = kNil;
    matchLength_ = 0;
    for (;;) {
        if (cmp >= 0) {
            if (rson_[p] != kNil) {
                p = rson_[p];
            } else {
                rson_[p] = r;
                dad_[r] = p;
                return;
            }
        } else {
            if (lson_[p] != kNil) {
                p = lson_[p];
            } else {
                lson_[p] = r;
                dad_[r] = p;
                return;
            }
        }
        int i;
        // Starts at 1 because the choice of root already matched the first byte. The sign of the
        // first difference steers the next step of the walk.
        for (i = 1; i < kMaxMatch; ++i)
            if ((cmp = key[i] - textBuf_[p + i]) != 0)
                break;
        if (i > kThreshold) {
            if (i > matchLength_) {
                matchPosition_ = (r - p) & (kRingSize - 1);
                if ((matchLength_ = i) >= kMaxMatch)
                    break;
            } else if (i == matchLength_) {
                // Among equally long matches the nearest wins, since the position table gives
                // short distances the wider intervals.
                const int d = (r - p) & (kRingSize - 1);
                if (d < matchPosition_)
                    matchPosition_ = d;
            }
        }
    }
    // Full-length match: r replaces p in the tree (r is newer, same key).
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = r;
    dad_[rson_[p]] = r;
    if (rson_[dad_[p]] == p)
        rson_[dad_[p]] = r;
    else
        lson_[dad_[p]] = r;
    dad_[p] = kNil;
}

// Takes p out of its tree before its slot is overwritten. With at most one child, that child (or
// kNil) moves up; with two, the replacement is the rightmost node of the left subtree, which keeps
// the sort order.
void CLzariEncoder::DeleteNode(int p)
{
    if (dad_[p] == kNil)
        return;
    int q;
    if (rson_[p] == kNil) {
        q = lson_[p];
    } else if (lson_[p] == kNil) {
        q = rson_[p];
    } else {
        q = lson_[p];
        if (rson_[q] != kNil) {
            do
                q = rson_[q];
            while (rson_[q] != kNil);
            // q has no right child, so its left subtree can take its old place before q takes over
            // the left subtree of p.
            rson_[dad_[q]] = lson_[q];
            dad_[lson_[q]] = dad_[q];
            lson_[q] = lson_[p];
            dad_[lson_[p]] = q;
        }
        rson_[q] = rson_[p];
        dad_[rson_[p]] = q;
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p)
        rson_[dad_[p]] = q;
    else
        lson_[dad_[p]] = q;
    dad_[p] = kNil;
}

void CLzariEncoder::PutBit(unsigned bit)
{
    if (bit)
        bitBuffer_ |= bitMask_;
    if ((bitMask_ >>= 1) == 0) {
        out_->push_back(static_cast<uint8_t>(bitBuffer_));
        bitBuffer_ = 0;
        bitMask_ = 0x80;
    }
}

// Sends a settled bit followed by the postponed ones, which are its opposite: with shifts_ = 2, a
// 0 goes out as 0 1 1.
void CLzariEncoder::Output(unsigned bit)
{
    PutBit(bit);
    for (; shifts_ > 0; --shifts_)
        PutBit(!bit);
}

void CLzariEncoder::Shift()
{
    for (;;) {
        if (high_ <= kQ2) {
            Output(0);
        } else if (low_ >= kQ2) {
            Output(1);
            low_ -= kQ2;
            high_ -= kQ2;
        } else if (low_ >= kQ1 && high_ <= kQ3) {
            // The interval straddles the middle, so the next bit is still unknown. It is only
            // counted here and sent by the next Output.
            ++shifts_;
            low_ -= kQ1;
            high_ -= kQ1;
        } else {
            break;
        }
        low_ += low_;
        high_ += high_;
    }
}

// The symbol is looked up and coded with the frequencies as they stand, and the model changes only
// afterwards, in the order the decoder follows.
void CLzariEncoder::EncodeChar(int ch)
{
    const int sym = model_.char_to_sym[ch];
    const uint32_t range = high_ - low_;
    const uint32_t total = model_.sym_cum[0];
    high_ = low_ + range * model_.sym_cum[sym - 1] / total;
    low_ += range * model_.sym_cum[sym] / total;
    Shift();
    model_.Update(sym);
}

void CLzariEncoder::EncodePosition(int position)
{
    const uint32_t range = high_ - low_;
    const uint32_t total = kPositionCum[0];
    high_ = low_ + range * kPositionCum[position] / total;
    low_ += range * kPositionCum[position + 1] / total;
    Shift();
}

// After Shift the interval fully holds the second or the third quarter. The extra pending bit
// makes Output send 01 or 10 to name that quarter.
void CLzariEncoder::EncodeEnd()
{
    ++shifts_;
    Output(low_ < kQ1 ? 0 : 1);
    // Seven zero bits push out the last partial byte.
    for (int i = 0; i < 7; ++i)
        PutBit(0);
}

// Writes the size as four bytes, low byte first, then the coded stream; empty input gives the
// header alone. In the main loop r is the start of the lookahead, len its valid length and s the
// slot the next input byte replaces.
std::vector<uint8_t> CLzariEncoder::Encode(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("LZARI input exceeds the 32-bit size header");
    std::vector<uint8_t> out;
    out.reserve(4 + size / 2 + 64);
    out_ = &out;
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<uint8_t>(size >> (8 * b)));
    if (size == 0)
        return out;

    const uint8_t* in = data;
    const uint8_t* inEnd = data + size;
    InitTree();
    int s = 0;
    int r = kRingFill;
    std::memset(textBuf_, ' ', kRingFill);
    int len = 0;
    for (; len < kMaxMatch && in < inEnd; ++len)
        textBuf_[r + len] = *in++;
    // Enters the strings that begin in the preset spaces, so the first input bytes can already
    // match them. r goes in last because InsertNode leaves its match result for the string just
    // inserted.
    for (int i = 1; i <= kMaxMatch; ++i)
        InsertNode(r - i);
    InsertNode(r);
    do {
        // Near the end of the input the ring holds old bytes behind the lookahead, so a match may
        // run past the real data and is cut back.
        if (matchLength_ > len)
            matchLength_ = len;
        if (matchLength_ <= kThreshold) {
            matchLength_ = 1;
            EncodeChar(textBuf_[r]);
        } else {
            EncodeChar(255 - kThreshold + matchLength_);
            EncodePosition(matchPosition_ - 1);
        }
        const int lastMatchLength = matchLength_;
        int i = 0;
        for (; i < lastMatchLength && in < inEnd; ++i) {
            const uint8_t c = *in++;
            DeleteNode(s);
            textBuf_[s] = c;
            // Keeps the mirror behind the ring in step, or comparisons across the wrap would see
            // old bytes.
            if (s < kMaxMatch - 1)
                textBuf_[s + kRingSize] = c;
            s = (s + 1) & (kRingSize - 1);
            r = (r + 1) & (kRingSize - 1);
            InsertNode(r);
        }
        // Input ran out within this step, so the lookahead shrinks instead: a match of 5 with 2
        // bytes left reads 2 above and lowers len by 3 here. Nothing is inserted once len reaches
        // 0.
        while (i++ < lastMatchLength) {
            DeleteNode(s);
            s = (s + 1) & (kRingSize - 1);
            r = (r + 1) & (kRingSize - 1);
            if (--len)
                InsertNode(r);
        }
    } while (len > 0);
    EncodeEnd();
    out_ = nullptr;
    return out;
}

}  // namespace

std::vector<uint8_t> LzariEncode(const uint8_t* data, size_t size)
{
    // The tree arrays are large; keep them off the stack.
    auto encoder = std::make_unique<CLzariEncoder>();
    return encoder->Encode(data, size);
}
