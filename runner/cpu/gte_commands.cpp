// Arithmetic of every listed command word. Each word has its own implementation with the
// matrix, vector, translation, form and clamp fixed in the code, so a command decodes nothing
// at run time. Signed 32-bit sums wrap like the 32-bit machine arithmetic they stand for;
// floating-point results are converted with explicit range handling.
#include "runner/cpu/gte_commands.h"

#include <cmath>
#include <cstdint>

namespace {

// Register numbers.
enum : int {
    VXY0 = 0, RGBC = 6, OTZ = 7, IR0 = 8, IR1 = 9, IR2 = 10, IR3 = 11,
    SXY0 = 12, SXY1 = 13, SXY2 = 14, SZ0 = 16, SZ1 = 17, SZ2 = 18, SZ3 = 19,
    RGB0 = 20, RGB1 = 21, RGB2 = 22, MAC0 = 24, MAC1 = 25, MAC2 = 26, MAC3 = 27,
    MatR = 32, TRX = 37, MatL = 40, RBK = 45, MatLC = 48, RFC = 53,
    OFX = 56, OFY = 57, H = 58, DQA = 59, DQB = 60, ZSF3 = 61, ZSF4 = 62, FLAG = 63,
};

constexpr uint32_t kFlagIr[3] = {1u << 24, 1u << 23, 1u << 22};
constexpr uint32_t kFlagColour[3] = {1u << 21, 1u << 20, 1u << 19};
constexpr uint32_t kFlagSz = 1u << 18;
constexpr uint32_t kFlagDivide = 1u << 17;
constexpr uint32_t kFlagSx = 1u << 14;
constexpr uint32_t kFlagSy = 1u << 13;
constexpr uint32_t kFlagIr0 = 1u << 12;

inline int32_t lo16(uint32_t w) { return static_cast<int16_t>(w); }
inline int32_t hi16(uint32_t w) { return static_cast<int16_t>(w >> 16); }
inline int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t reg(const GteState& g, int n) { return static_cast<int32_t>(g.r[n]); }

// Truncation toward zero; NaN gives 0 and out-of-range values saturate.
inline int32_t toInt32(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}
inline int64_t toInt64Bounded(double d) {
    if (!(d == d)) return 0;
    if (d >= 1e15) return 1000000000000000LL;
    if (d <= -1e15) return -1000000000000000LL;
    return static_cast<int64_t>(d);
}

inline int32_t clampSigned(GteState& g, int32_t v, uint32_t flag) {
    if (v < -0x8000) { g.r[FLAG] |= flag; return -0x8000; }
    if (v > 0x7FFF) { g.r[FLAG] |= flag; return 0x7FFF; }
    return v;
}
inline int32_t clampPositive(GteState& g, int32_t v, uint32_t flag) {
    if (static_cast<uint32_t>(v) > 0x7FFF) { g.r[FLAG] |= flag; return v < 0 ? 0 : 0x7FFF; }
    return v;
}

// Element (i, j) of the matrix whose first control register is base (i, j from 0).
inline int32_t mat(const GteState& g, int base, int i, int j) {
    const int e = 3 * i + j;
    const uint32_t w = g.r[base + e / 2];
    return (e & 1) ? hi16(w) : lo16(w);
}

// Vector 0, 1, 2, or 3 for IR1..IR3.
template <int V>
inline void loadVector(const GteState& g, int32_t v[3]) {
    if constexpr (V == 3) {
        v[0] = lo16(g.r[IR1]); v[1] = lo16(g.r[IR2]); v[2] = lo16(g.r[IR3]);
    } else {
        v[0] = lo16(g.r[2 * V]); v[1] = hi16(g.r[2 * V]); v[2] = lo16(g.r[2 * V + 1]);
    }
}

// ((Mi1·x + Mi2·y) >> 12) + ((Mi3·z) >> 12)
inline int32_t sh(const GteState& g, int m, int i, const int32_t v[3]) {
    const int32_t pair = add32(mat(g, m, i, 0) * v[0], mat(g, m, i, 1) * v[1]);
    return add32(pair >> 12, (mat(g, m, i, 2) * v[2]) >> 12);
}
// (Mi1·x + Mi2·y + Mi3·z) >> 12
inline int32_t sh3(const GteState& g, int m, int i, const int32_t v[3]) {
    return add32(add32(mat(g, m, i, 0) * v[0], mat(g, m, i, 1) * v[1]), mat(g, m, i, 2) * v[2]) >> 12;
}
// (Mi1·x + Mi2·y) in 32 bits, then + Mi3·z + t in floating point.
inline int32_t ex(const GteState& g, int m, int i, const int32_t v[3], int32_t t) {
    const int32_t pair = add32(mat(g, m, i, 0) * v[0], mat(g, m, i, 1) * v[1]);
    return toInt32(static_cast<double>(pair) + static_cast<double>(mat(g, m, i, 2) * v[2]) + static_cast<double>(t));
}

inline void setMac(GteState& g, const int32_t mac[3]) {
    g.r[MAC1] = static_cast<uint32_t>(mac[0]);
    g.r[MAC2] = static_cast<uint32_t>(mac[1]);
    g.r[MAC3] = static_cast<uint32_t>(mac[2]);
}
inline void setIrSigned(GteState& g, const int32_t mac[3]) {
    for (int i = 0; i < 3; ++i) g.r[IR1 + i] = static_cast<uint32_t>(clampSigned(g, mac[i], kFlagIr[i]));
}
inline void setIrPositive(GteState& g, const int32_t mac[3]) {
    for (int i = 0; i < 3; ++i) g.r[IR1 + i] = static_cast<uint32_t>(clampPositive(g, mac[i], kFlagIr[i]));
}

inline uint32_t rgbcColour(const GteState& g, int i) { return (g.r[RGBC] >> (8 * i)) & 0xFF; }

template <int Scale>
inline void pushColour(GteState& g, const int32_t mac[3]) {
    uint32_t out = g.r[RGBC] & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        uint32_t c;
        if (mac[i] < 0) {
            g.r[FLAG] |= kFlagColour[i];
            c = 0;
        } else if (mac[i] >= 256 * Scale) {
            g.r[FLAG] |= kFlagColour[i];
            c = 0xFF;
        } else {
            c = static_cast<uint32_t>(mac[i]) / Scale;
        }
        out |= c << (8 * i);
    }
    g.r[RGB0] = g.r[RGB1];
    g.r[RGB1] = g.r[RGB2];
    g.r[RGB2] = out;
}

// Perspective helpers shared by RTPS and RTPT.
inline uint32_t depthFromMac(GteState& g, int32_t mac3) {
    if (mac3 < 0) { g.r[FLAG] |= kFlagSz; return 0; }
    if (mac3 > 0xFFFF) { g.r[FLAG] |= kFlagSz; return 0xFFFF; }
    return static_cast<uint32_t>(mac3);
}
inline double projectionFactor(GteState& g, uint32_t sz) {
    const uint32_t h = g.r[H] & 0xFFFF;
    const uint32_t half = h >> 1;
    uint32_t divisor = sz;
    if (sz < half) {
        g.r[FLAG] |= kFlagDivide;
        if (sz == 0) g.r[FLAG] |= kFlagSz;
        divisor = half;
    }
    // H = 0 with a zero depth gives 0/0: the conversions below turn NaN into 0.
    return static_cast<double>(h) / static_cast<double>(divisor);
}
inline uint32_t screenPoint(GteState& g, double q, int32_t mac1, int32_t mac2) {
    int64_t sx = toInt64Bounded(q * mac1) + (reg(g, OFX) >> 16);
    int64_t sy = toInt64Bounded(q * mac2) + (reg(g, OFY) >> 16);
    if (sx < -1024) { sx = -1024; g.r[FLAG] |= kFlagSx; } else if (sx > 1023) { sx = 1023; g.r[FLAG] |= kFlagSx; }
    if (sy < -1024) { sy = -1024; g.r[FLAG] |= kFlagSy; } else if (sy > 1023) { sy = 1023; g.r[FLAG] |= kFlagSy; }
    return (static_cast<uint32_t>(sx) & 0xFFFF) | (static_cast<uint32_t>(sy) << 16);
}
inline void depthCue(GteState& g, double q) {
    const int32_t mac0 = toInt32(q * (static_cast<double>(lo16(g.r[DQA])) * 65536.0) + static_cast<double>(reg(g, DQB)));
    g.r[MAC0] = static_cast<uint32_t>(mac0);
    int32_t ir0 = mac0 >> 12;
    if (ir0 < 0) { ir0 = 0; g.r[FLAG] |= kFlagIr0; } else if (ir0 > 0xFFF) { ir0 = 0xFFF; g.r[FLAG] |= kFlagIr0; }
    g.r[IR0] = static_cast<uint32_t>(ir0);
}
template <int V>
inline void transformVector(const GteState& g, int32_t mac[3]) {
    int32_t v[3];
    loadVector<V>(g, v);
    for (int i = 0; i < 3; ++i) mac[i] = add32(sh(g, MatR, i, v), reg(g, TRX + i));
}

void rtps(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    g.r[SZ0] = g.r[SZ1]; g.r[SZ1] = g.r[SZ2]; g.r[SZ2] = g.r[SZ3];
    g.r[SXY0] = g.r[SXY1]; g.r[SXY1] = g.r[SXY2];
    int32_t mac[3];
    transformVector<0>(g, mac);
    setMac(g, mac);
    setIrSigned(g, mac);
    const uint32_t sz = depthFromMac(g, mac[2]);
    g.r[SZ3] = sz;
    const double q = projectionFactor(g, sz);
    g.r[SXY2] = screenPoint(g, q, mac[0], mac[1]);
    depthCue(g, q);
}

template <int V>
inline double rtptVector(GteState& g, int32_t mac[3]) {
    transformVector<V>(g, mac);
    const uint32_t sz = depthFromMac(g, mac[2]);
    g.r[SZ1 + V] = sz;
    const double q = projectionFactor(g, sz);
    g.r[SXY0 + V] = screenPoint(g, q, mac[0], mac[1]);
    return q;
}

void rtpt(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    g.r[SZ0] = g.r[SZ3];
    int32_t mac[3];
    rtptVector<0>(g, mac);
    rtptVector<1>(g, mac);
    const double q = rtptVector<2>(g, mac);
    setMac(g, mac);
    setIrSigned(g, mac);
    depthCue(g, q);
}

void nclip(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    const int64_t x0 = lo16(g.r[SXY0]), y0 = hi16(g.r[SXY0]);
    const int64_t x1 = lo16(g.r[SXY1]), y1 = hi16(g.r[SXY1]);
    const int64_t x2 = lo16(g.r[SXY2]), y2 = hi16(g.r[SXY2]);
    g.r[MAC0] = static_cast<uint32_t>(x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1));
}

inline void averageDepth(GteState& g, uint32_t sum, int32_t factor) {
    g.r[FLAG] = 0;
    const uint32_t mac0 = (sum * static_cast<uint32_t>(factor)) >> 12;
    g.r[MAC0] = mac0;
    if (mac0 > 0xFFFF) {
        g.r[FLAG] = kFlagSz;
        g.r[OTZ] = 0xFFFF;
    } else {
        g.r[OTZ] = mac0;
    }
}
void avsz3(GteState* s, uint32_t) {
    GteState& g = *s;
    averageDepth(g, (g.r[SZ1] & 0xFFFF) + (g.r[SZ2] & 0xFFFF) + (g.r[SZ3] & 0xFFFF), lo16(g.r[ZSF3]));
}
void avsz4(GteState* s, uint32_t) {
    GteState& g = *s;
    averageDepth(g, (g.r[SZ0] & 0xFFFF) + (g.r[SZ1] & 0xFFFF) + (g.r[SZ2] & 0xFFFF) + (g.r[SZ3] & 0xFFFF),
                 lo16(g.r[ZSF4]));
}

// Matrix-vector family: translation kinds.
enum : int { TrNone = 0, TrTR = TRX, TrBK = RBK, TrFC = RFC };

template <int M, int V, int T, bool Shifted, bool Positive>
void mvmva(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t v[3];
    loadVector<V>(g, v);
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t t = T == TrNone ? 0 : reg(g, T + i);
        mac[i] = Shifted ? add32(sh(g, M, i, v), t) : ex(g, M, i, v, t);
    }
    g.r[FLAG] = 0;
    setMac(g, mac);
    if (Positive) setIrPositive(g, mac); else setIrSigned(g, mac);
}

void doNothing(GteState*, uint32_t) {}

template <bool Shifted>
void op(GteState* s, uint32_t) {
    GteState& g = *s;
    const int32_t d1 = reg(g, 32), d2 = reg(g, 34), d3 = reg(g, 36);
    const int32_t ir1 = lo16(g.r[IR1]), ir2 = lo16(g.r[IR2]), ir3 = lo16(g.r[IR3]);
    int32_t mac[3] = {sub32(mul32(ir3, d2), mul32(ir2, d3)), sub32(mul32(ir1, d3), mul32(ir3, d1)),
                      sub32(mul32(ir2, d1), mul32(ir1, d2))};
    if (Shifted) for (int32_t& m : mac) m >>= 12;
    setMac(g, mac);
    setIrSigned(g, mac);
}

template <bool Shifted>
void sqr(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t ir = lo16(g.r[IR1 + i]);
        mac[i] = Shifted ? (ir * ir) >> 12 : ir * ir;
    }
    g.r[FLAG] = 0;
    setMac(g, mac);
    setIrPositive(g, mac);
}

template <bool Shifted>
void gpf(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    const int32_t ir0 = lo16(g.r[IR0]);
    int32_t mac[3] = {0, 0, 0};
    if (ir0 != 0) {
        for (int i = 0; i < 3; ++i) {
            const int32_t p = ir0 * lo16(g.r[IR1 + i]);
            mac[i] = Shifted ? p >> 12 : p;
        }
    }
    setMac(g, mac);
    setIrSigned(g, mac);
    pushColour<16>(g, mac);
}

template <bool Shifted>
void gpl(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    const int32_t ir0 = lo16(g.r[IR0]);
    int32_t mac[3] = {reg(g, MAC1), reg(g, MAC2), reg(g, MAC3)};
    if (ir0 != 0) {
        for (int i = 0; i < 3; ++i) {
            const int32_t p = ir0 * lo16(g.r[IR1 + i]);
            mac[i] = add32(mac[i], Shifted ? p >> 12 : p);
        }
    }
    setMac(g, mac);
    setIrSigned(g, mac);
    pushColour<16>(g, mac);
}

// 16·base + ((IR0 · clamp(far − 16·colour)) >> 12); the inner clamp flags are dropped later.
inline int32_t cueTowardsFar(GteState& g, int32_t base16, int32_t colour16, int i) {
    const int32_t diff = clampSigned(g, sub32(reg(g, RFC + i), colour16), kFlagIr[i]);
    return add32(base16, (lo16(g.r[IR0]) * diff) >> 12);
}

void dpcs(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t c16 = static_cast<int32_t>(rgbcColour(g, i)) * 16;
        mac[i] = cueTowardsFar(g, c16, c16, i);
    }
    g.r[FLAG] = 0;
    setMac(g, mac);
    setIrSigned(g, mac);
    pushColour<16>(g, mac);
}

void dpct(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t mac[3];
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 3; ++i) {
            const int32_t base16 = static_cast<int32_t>((g.r[RGB0] >> (8 * i)) & 0xFF) * 16;
            mac[i] = cueTowardsFar(g, base16, static_cast<int32_t>(rgbcColour(g, i)) * 16, i);
        }
        g.r[FLAG] = 0;
        setMac(g, mac);
        setIrSigned(g, mac);
        pushColour<16>(g, mac);
    }
}

void dpcl(GteState* s, uint32_t) {
    GteState& g = *s;
    const int32_t ir0 = lo16(g.r[IR0]);
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t p = static_cast<int32_t>(rgbcColour(g, i)) * lo16(g.r[IR1 + i]);
        const int32_t diff = clampSigned(g, sub32(reg(g, RFC + i), p >> 12), kFlagIr[i]);
        mac[i] = add32(p, ir0 * diff) >> 6;
    }
    g.r[FLAG] = 0;
    setMac(g, mac);
    setIrSigned(g, mac);
    pushColour<16>(g, mac);
}

void intpl(GteState* s, uint32_t) {
    GteState& g = *s;
    const int32_t ir0 = lo16(g.r[IR0]);
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t ir = lo16(g.r[IR1 + i]);
        const int32_t diff = clampSigned(g, sub32(reg(g, RFC + i), ir), kFlagIr[i]);
        mac[i] = add32(ir, (ir0 * diff) >> 12);
    }
    g.r[FLAG] = 0;
    setMac(g, mac);
    setIrSigned(g, mac);
    pushColour<16>(g, mac);
}

// Light vector of V, each component clamped to 0..0x7FFF with its IR flag.
template <int V>
inline void lightVector(GteState& g, int32_t light[3]) {
    int32_t v[3];
    loadVector<V>(g, v);
    for (int k = 0; k < 3; ++k) light[k] = clampPositive(g, sh(g, MatL, k, v), kFlagIr[k]);
}
// ((L1·C1 + L2·C2) >> 12) + background + ((L3·C3) >> 12) for colour row i.
inline int32_t lightColour(const GteState& g, int i, const int32_t light[3]) {
    return add32(sh(g, MatLC, i, light), reg(g, RBK + i));
}

template <int V>
inline void normalColourVector(GteState& g, int32_t mac[3]) {
    int32_t light[3];
    lightVector<V>(g, light);
    for (int i = 0; i < 3; ++i) mac[i] = lightColour(g, i, light);
    setMac(g, mac);
    pushColour<16>(g, mac);
}

void ncs(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    int32_t mac[3];
    normalColourVector<0>(g, mac);
    setIrPositive(g, mac);
}

void nct(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    int32_t mac[3];
    normalColourVector<0>(g, mac);
    normalColourVector<1>(g, mac);
    normalColourVector<2>(g, mac);
    setIrPositive(g, mac);
}

template <int V>
inline void lightTimesColour(GteState& g, int32_t c[3]) {
    int32_t light[3];
    lightVector<V>(g, light);
    for (int i = 0; i < 3; ++i) c[i] = clampPositive(g, lightColour(g, i, light), kFlagIr[i]);
}

void nccs(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t light[3];
    lightVector<0>(g, light);
    g.r[FLAG] = 0;
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t c = clampPositive(g, lightColour(g, i, light), kFlagIr[i]);
        mac[i] = (c * static_cast<int32_t>(rgbcColour(g, i)) * 16) >> 12;
    }
    setMac(g, mac);
    pushColour<16>(g, mac);
    setIrPositive(g, mac);
}

template <int V>
inline void ncctVector(GteState& g, int32_t mac[3]) {
    int32_t c[3];
    lightTimesColour<V>(g, c);
    for (int i = 0; i < 3; ++i) {
        const int32_t p = c[i] * static_cast<int32_t>(rgbcColour(g, i));
        mac[i] = V == 2 ? (p * 16) >> 12 : p >> 12;
    }
    setMac(g, mac);
    if (V == 2) pushColour<16>(g, mac); else pushColour<1>(g, mac);
}

void ncct(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    int32_t mac[3];
    ncctVector<0>(g, mac);
    ncctVector<1>(g, mac);
    ncctVector<2>(g, mac);
    setIrPositive(g, mac);
}

void cc(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t v[3];
    loadVector<3>(g, v);
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t c = add32(sh3(g, MatLC, i, v), reg(g, RBK + i));
        mac[i] = mul32(c, static_cast<int32_t>(rgbcColour(g, i))) >> 12;
    }
    setMac(g, mac);
    setIrPositive(g, mac);
    pushColour<1>(g, mac);
}

void cdp(GteState* s, uint32_t) {
    GteState& g = *s;
    int32_t v[3];
    loadVector<3>(g, v);
    const int32_t ir0 = lo16(g.r[IR0]);
    int32_t mac[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t c = add32(sh3(g, MatLC, i, v), reg(g, RBK + i));
        const int32_t p = mul32(c, static_cast<int32_t>(rgbcColour(g, i)));
        mac[i] = ir0 == 0 ? p : add32(p, ir0 * clampSigned(g, sub32(reg(g, RFC + i), p), kFlagIr[i]));
    }
    setMac(g, mac);
    setIrPositive(g, mac);
    pushColour<1>(g, mac);
}

// Floating-point lighting of NCDS and NCDT.
template <int V>
inline void ncdVector(GteState& g, int32_t mac[3]) {
    int32_t v[3];
    loadVector<V>(g, v);
    int32_t light[3];
    for (int k = 0; k < 3; ++k) light[k] = sh(g, MatL, k, v);
    const int32_t ir0 = lo16(g.r[IR0]);
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
            if (light[k] > 0) sum += static_cast<double>(light[k]) * mat(g, MatLC, i, k);
        const double lit = sum / 4096.0 + static_cast<double>(reg(g, RBK + i));
        int32_t m = lit >= 0.0 ? toInt32(lit * static_cast<double>(rgbcColour(g, i)) / 256.0) : 0;
        if (ir0 != 0) m = add32(m, ir0 * clampPositive(g, sub32(reg(g, RFC + i), m), kFlagIr[0]));
        mac[i] = m;
    }
    setMac(g, mac);
    pushColour<16>(g, mac);
}

void ncds(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    int32_t mac[3];
    ncdVector<0>(g, mac);
    setIrPositive(g, mac);
}

void ncdt(GteState* s, uint32_t) {
    GteState& g = *s;
    g.r[FLAG] = 0;
    int32_t mac[3];
    ncdVector<0>(g, mac);
    ncdVector<1>(g, mac);
    ncdVector<2>(g, mac);
    setIrPositive(g, mac);
}

constexpr bool S = true;   // shifted form
constexpr bool U = false;  // unshifted form
constexpr bool P = true;   // clamp to 0..0x7FFF
constexpr bool N = false;  // signed clamp

}  // namespace

const GteListEntry GteGeneralList[] = {
    {0x0180001, rtps},
    {0x0280030, rtpt},
    {0x0680029, dpcl},
    {0x0780010, dpcs},
    {0x0980011, intpl},
    {0x0A80428, sqr<true>},
    {0x0A00428, sqr<false>},
    {0x0C8041E, ncs},
    {0x0D80420, nct},
    {0x0E80413, ncds},
    {0x0F80416, ncdt},
    {0x0F8002A, dpct},
    {0x108041B, nccs},
    {0x118043F, ncct},
    {0x1280414, cdp},
    {0x138041C, cc},
    {0x1400006, nclip},
    {0x158002D, avsz3},
    {0x168002E, avsz4},
    {0x178000C, op<true>},
    {0x170000C, op<false>},
    {0x198003D, gpf<true>},
    {0x190003D, gpf<false>},
    {0x1A8003E, gpl<true>},
    {0x1A0003E, gpl<false>},
    {0, nullptr},
};

const GteListEntry GteMatrixVectorList[] = {
    {0x0406012, mvmva<MatR, 0, TrNone, U, N>},
    {0x0486012, mvmva<MatR, 0, TrNone, S, N>},
    {0x048E012, mvmva<MatR, 1, TrNone, S, N>},
    {0x0496012, mvmva<MatR, 2, TrNone, S, N>},
    {0x0446012, mvmva<MatR, 0, TrFC, U, N>},
    {0x044E012, mvmva<MatR, 1, TrFC, U, N>},
    {0x049E012, mvmva<MatR, 3, TrNone, S, N>},
    {0x041E012, mvmva<MatR, 3, TrNone, U, N>},
    {0x049E412, mvmva<MatR, 3, TrNone, S, P>},
    {0x0480012, mvmva<MatR, 0, TrTR, S, N>},
    {0x0488012, mvmva<MatR, 1, TrTR, S, N>},
    {0x0490012, mvmva<MatR, 2, TrTR, S, N>},
    {0x0498012, mvmva<MatR, 3, TrTR, S, N>},
    {0x0498412, mvmva<MatR, 3, TrTR, S, P>},
    {0x0482012, mvmva<MatR, 0, TrBK, S, N>},
    {0x048A012, mvmva<MatR, 1, TrBK, S, N>},
    {0x0492012, mvmva<MatR, 2, TrBK, S, N>},
    {0x049A012, mvmva<MatR, 3, TrBK, S, N>},
    {0x04A6412, mvmva<MatL, 0, TrNone, S, P>},
    {0x04AE412, mvmva<MatL, 1, TrNone, S, P>},
    {0x04B6412, mvmva<MatL, 2, TrNone, S, P>},
    {0x0426412, mvmva<MatL, 0, TrNone, U, P>},
    {0x04A6012, mvmva<MatL, 0, TrNone, S, N>},
    {0x04AE012, mvmva<MatL, 1, TrNone, S, N>},
    {0x04B6012, mvmva<MatL, 2, TrNone, S, N>},
    {0x04BE012, mvmva<MatL, 3, TrNone, S, N>},
    {0x043E012, mvmva<MatL, 3, TrNone, U, N>},
    {0x04A0012, mvmva<MatL, 0, TrTR, S, N>},
    {0x04A8012, mvmva<MatL, 1, TrTR, S, N>},
    {0x04B0012, mvmva<MatL, 2, TrTR, S, N>},
    {0x04B8012, mvmva<MatL, 3, TrTR, S, N>},
    {0x04A2012, mvmva<MatL, 0, TrBK, S, N>},
    {0x04AA012, mvmva<MatL, 1, TrBK, S, N>},
    {0x04B2012, mvmva<MatL, 2, TrBK, S, N>},
    {0x04BA012, mvmva<MatL, 3, TrBK, S, N>},
    {0x04C6012, mvmva<MatLC, 0, TrNone, S, N>},
    {0x04CE012, mvmva<MatLC, 1, TrNone, S, N>},
    {0x04D6012, mvmva<MatLC, 2, TrNone, S, N>},
    {0x04C6412, mvmva<MatLC, 0, TrNone, S, P>},
    {0x04CE412, mvmva<MatLC, 1, TrNone, S, P>},
    {0x04D6412, mvmva<MatLC, 2, TrNone, S, P>},
    {0x04DE012, mvmva<MatLC, 3, TrNone, S, N>},
    {0x045E012, mvmva<MatLC, 3, TrNone, U, N>},
    {0x04C0012, mvmva<MatLC, 0, TrTR, S, N>},
    {0x04C8012, mvmva<MatLC, 1, TrTR, S, N>},
    {0x04D0012, mvmva<MatLC, 2, TrTR, S, N>},
    {0x04D8012, mvmva<MatLC, 3, TrTR, S, N>},
    {0x04C2012, mvmva<MatLC, 0, TrBK, S, N>},
    {0x04CA012, mvmva<MatLC, 1, TrBK, S, N>},
    {0x04D2012, mvmva<MatLC, 2, TrBK, S, N>},
    {0x04DA012, mvmva<MatLC, 3, TrBK, S, N>},
    {0x04C2412, mvmva<MatLC, 0, TrBK, S, P>},
    {0x04CA412, mvmva<MatLC, 1, TrBK, S, P>},
    {0x04D2412, mvmva<MatLC, 2, TrBK, S, P>},
    {0x04DA412, doNothing},
    {0, nullptr},
};
