// Macroblock decoding. Guest data can hold any value, so the transform and colour sums run
// in 64-bit locals: corrupt streams give garbage pixels, never host overflow.
#include "runner/devices/mdec_decode.h"

#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/devices/mdec.h"

const uint8_t MdecZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

const int32_t MdecAanScale[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,
    22725, 31521, 29692, 26722, 22725, 17855, 12299, 6270,
    21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,
    19266, 26722, 25172, 22654, 19266, 15137, 10426, 5315,
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,
    12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,
    8867,  12299, 11585, 10426, 8867,  6967,  4799,  2446,
    4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

namespace {

constexpr uint32_t kRamMask = kMainRamSize - 1;
constexpr uint16_t kEndOfBlock = 0xFE00;
constexpr int kMaxPadding = 1024;

inline int32_t signed10(uint32_t code) { return static_cast<int32_t>(code << 22) >> 22; }

inline uint32_t readCode(uint32_t& position) {
    const uint32_t code = MainRam[position] | (static_cast<uint32_t>(MainRam[(position + 1) & kRamMask]) << 8);
    position = (position + 2) & kRamMask;
    return code;
}

inline int64_t mul8(int64_t v, int64_t c) { return (v * c) >> 8; }

// One-dimensional pass over x[0], x[stride], ... x[7 × stride]; the row pass descales by 32.
template <int Stride, int Shift>
inline void transform8(int32_t* x) {
    const int64_t x0 = x[0], x1 = x[Stride], x2 = x[2 * Stride], x3 = x[3 * Stride];
    const int64_t x4 = x[4 * Stride], x5 = x[5 * Stride], x6 = x[6 * Stride], x7 = x[7 * Stride];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
        const int32_t dc = static_cast<int32_t>(x0 >> Shift);
        for (int i = 0; i < 8; ++i) x[i * Stride] = dc;
        return;
    }
    const int64_t m = x2 + x6 + x0 + x4;
    const int64_t o = x7 + x1 + x3 + x5;
    const int64_t r = mul8(x1 + x5 - x7 - x3, 473);
    const int64_t d = x0 - x4;
    const int64_t t = mul8(x2 - x6, 362) - x2 - x6;
    const int64_t o2 = r + mul8(x3 - x5, 669) - o;
    const int64_t e = mul8(x7 + x1 - x3 - x5, 362) - o2;
    const int64_t l = x0 + x4 - x2 - x6;
    const int64_t e2 = e + mul8(x1 - x7, 277) - r;
    const int64_t out[8] = {m + o, d + t + o2, d + e - t, l - e2, l + e2, d - t - e, d + t - o2, m - o};
    for (int i = 0; i < 8; ++i) x[i * Stride] = static_cast<int32_t>(out[i] >> Shift);
}

inline uint8_t clampByte(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v); }

struct ChromaTerms {
    int32_t t0, t1, t2;
};

template <bool Remainder>
inline void chromaTerms(const int32_t blocks[6][64], ChromaTerms terms[64]) {
    for (int i = 0; i < 64; ++i) {
        const int64_t c1 = blocks[0][i], c2 = blocks[1][i];
        int64_t t0 = (7258 * c1) >> 12;
        int64_t t1 = ((-1407 * c1) >> 12) + ((-2925 * c2) >> 12);
        int64_t t2 = (5742 * c2) >> 12;
        if (Remainder) {
            if (t0 < -768 || t0 > 768) t0 %= 768;
            if (t1 < -768 || t1 > 768) t1 %= 768;
            if (t2 < -768 || t2 > 768) t2 %= 768;
        }
        // Keep the terms inside 32 bits; anything this far out clamps the same way.
        auto narrow = [](int64_t v) { return static_cast<int32_t>(v < -0x40000000 ? -0x40000000 : v > 0x40000000 ? 0x40000000 : v); };
        terms[i] = {narrow(t0), narrow(t1), narrow(t2)};
    }
}

template <typename Emit>
inline void forEachPixel(const int32_t blocks[6][64], const ChromaTerms terms[64], Emit emit) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int32_t* luma = blocks[2 + 2 * (y >> 3) + (x >> 3)];
            const int64_t lum = luma[(y & 7) * 8 + (x & 7)] + 128;
            const ChromaTerms& c = terms[(y >> 1) * 8 + (x >> 1)];
            emit(16 * y + x, clampByte(lum + c.t0), clampByte(lum + c.t1), clampByte(lum + c.t2));
        }
    }
}

}  // namespace

void mdecInverseTransform(int32_t block[64], int n) {
    if (n == 1) {
        const int32_t dc = block[0] >> 5;
        for (int i = 0; i < 64; ++i) block[i] = dc;
        return;
    }
    for (int c = 0; c < 8; ++c) transform8<8, 0>(block + c);
    for (int r = 0; r < 8; ++r) transform8<1, 5>(block + 8 * r);
}

void mdecDecodeMacroblock(int32_t blocks[6][64]) {
    std::memset(blocks, 0, sizeof(int32_t) * 6 * 64);
    uint32_t position = mdec.inputPosition & kRamMask;
    for (int b = 0; b < 6; ++b) {
        const int32_t* table = b < 2 ? mdec.colourTable : mdec.luminanceTable;
        int32_t* block = blocks[b];
        // End codes in front of a block are padding; the console's encoders put them between
        // blocks. A run of them is bounded so corrupt RAM cannot stall a transfer.
        uint32_t code = readCode(position);
        for (int pad = 0; code == kEndOfBlock && pad < kMaxPadding; ++pad) code = readCode(position);
        const int32_t scale = static_cast<int32_t>(code >> 10);
        block[0] = signed10(code) * table[0];
        int k = 0;
        int last = 0;
        // Every code moves k forward by at least one, so a block reads at most 64 codes. A block
        // is complete once position 63 is filled: encoders need not send an end code after it.
        while (k < 63) {
            code = readCode(position);
            if (code == kEndOfBlock) break;
            k += static_cast<int>(code >> 10) + 1;
            if (k > 63) break;
            block[MdecZigZag[k]] = (signed10(code) * table[k] * scale) >> 3;
            last = k;
        }
        mdecInverseTransform(block, last + 1);
    }
    mdec.inputPosition = position;
}

void mdecConvert24(const int32_t blocks[6][64], uint8_t* out) {
    ChromaTerms terms[64];
    chromaTerms<true>(blocks, terms);
    forEachPixel(blocks, terms, [out](int pixel, uint8_t b0, uint8_t b1, uint8_t b2) {
        uint8_t* p = out + pixel * 3;
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    });
}

void mdecConvert15(const int32_t blocks[6][64], uint8_t* out) {
    ChromaTerms terms[64];
    chromaTerms<false>(blocks, terms);
    forEachPixel(blocks, terms, [out](int pixel, uint8_t b0, uint8_t b1, uint8_t b2) {
        const uint16_t v = static_cast<uint16_t>(((b2 >> 3) << 10) | ((b1 >> 3) << 5) | (b0 >> 3));
        std::memcpy(out + pixel * 2, &v, 2);
    });
}
