// Macroblock decoding. Guest data can hold any value, so the transform and colour sums run
// in 64-bit locals: corrupt streams give garbage pixels, never host overflow.
#include "runner/devices/mdec_decode.h"

#include <algorithm>
#include <array>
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

inline uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(std::min<int64_t>(std::max<int64_t>(v, 0), 255)); }

inline int64_t colourTerm(int64_t t, bool remainder) {
    if (remainder && (t < -768 || t > 768)) t %= 768;
    return t;
}

// One output row of 16 pixels: y from the two luminance rows, colour terms from one row of
// the colour blocks (one sample per two pixels).
template <bool Remainder, typename Emit>
inline void convertRow(const int32_t* left, const int32_t* right, const int32_t* c1Row, const int32_t* c2Row,
                       Emit emit) {
    for (int cx = 0; cx < 8; ++cx) {
        const int64_t c1 = c1Row[cx], c2 = c2Row[cx];
        const int64_t t0 = colourTerm((7258 * c1) >> 12, Remainder);
        const int64_t t1 = colourTerm(((-1407 * c1) >> 12) + ((-2925 * c2) >> 12), Remainder);
        const int64_t t2 = colourTerm((5742 * c2) >> 12, Remainder);
        const int32_t* luma = cx < 4 ? left + 2 * cx : right + 2 * (cx - 4);
        for (int i = 0; i < 2; ++i) {
            const int64_t y = static_cast<int64_t>(luma[i]) + 128;
            emit(2 * cx + i, clampByte(y + t0), clampByte(y + t1), clampByte(y + t2));
        }
    }
}

// Prepared clamp for the usual ranges: luminance and colour terms within ±1024.
constexpr int kClampOffset = 2048;
constexpr auto kClampTable = [] {
    std::array<uint8_t, 4608> table{};
    for (int i = 0; i < 4608; ++i) table[i] = static_cast<uint8_t>(std::min(std::max(i - kClampOffset, 0), 255));
    return table;
}();

template <bool Remainder>
inline bool colourTermsInRange(const int32_t blocks[6][64], int32_t terms[3][64]) {
    bool inRange = true;
    for (int i = 0; i < 64; ++i) {
        const int64_t c1 = blocks[0][i], c2 = blocks[1][i];
        const int64_t t[3] = {colourTerm((7258 * c1) >> 12, Remainder),
                              colourTerm(((-1407 * c1) >> 12) + ((-2925 * c2) >> 12), Remainder),
                              colourTerm((5742 * c2) >> 12, Remainder)};
        for (int k = 0; k < 3; ++k) {
            inRange &= t[k] >= -1024 && t[k] <= 1024;
            terms[k][i] = static_cast<int32_t>(t[k]);
        }
    }
    int32_t low = 0, high = 0;
    for (int b = 2; b < 6; ++b) {
        for (int i = 0; i < 64; ++i) {
            low = std::min(low, blocks[b][i]);
            high = std::max(high, blocks[b][i]);
        }
    }
    return inRange && low >= -1024 && high <= 1024;
}

template <bool Remainder, typename Emit>
inline void convertMacroblock(const int32_t blocks[6][64], Emit emit) {
    int32_t terms[3][64];
    if (colourTermsInRange<Remainder>(blocks, terms)) {
        const uint8_t* clamp = kClampTable.data() + kClampOffset + 128;
        for (int y = 0; y < 16; ++y) {
            for (int half = 0; half < 2; ++half) {
                const int32_t* luma = blocks[(y < 8 ? 2 : 4) + half] + (y & 7) * 8;
                const int colour = (y >> 1) * 8 + half * 4;
                for (int x = 0; x < 8; ++x) {
                    const int32_t lum = luma[x];
                    const int c = colour + (x >> 1);
                    emit(16 * y + 8 * half + x, clamp[lum + terms[0][c]], clamp[lum + terms[1][c]],
                         clamp[lum + terms[2][c]]);
                }
            }
        }
        return;
    }
    // Extreme values from corrupt streams: the same sums in 64 bits.
    for (int y = 0; y < 16; ++y) {
        const int top = y < 8 ? 2 : 4;
        const int row = (y & 7) * 8;
        const int colourRow = (y >> 1) * 8;
        convertRow<Remainder>(blocks[top] + row, blocks[top + 1] + row, blocks[0] + colourRow, blocks[1] + colourRow,
                              [&](int x, uint8_t b0, uint8_t b1, uint8_t b2) { emit(16 * y + x, b0, b1, b2); });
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
    convertMacroblock<true>(blocks, [out](int pixel, uint8_t b0, uint8_t b1, uint8_t b2) {
        uint8_t* p = out + pixel * 3;
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    });
}

void mdecConvert15(const int32_t blocks[6][64], uint8_t* out) {
    convertMacroblock<false>(blocks, [out](int pixel, uint8_t b0, uint8_t b1, uint8_t b2) {
        const uint16_t v = static_cast<uint16_t>(((b2 >> 3) << 10) | ((b1 >> 3) << 5) | (b0 >> 3));
        std::memcpy(out + pixel * 2, &v, 2);
    });
}
