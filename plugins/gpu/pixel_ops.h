// What happens to a pixel on its way into video memory: dithering of the 8-bit colour,
// semi-transparent blending with the pixel already there, and the mask bit rules.
#pragma once
#include <cstdint>

namespace nuvex {

// Dither offsets by (y & 3, x & 3).
extern const int8_t kDitherTable[4][4];

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Semi-transparency of the front pixel f over the back pixel b (15-bit, mask bits ignored).
// Modes: 0 B/2+F/2, 1 B+F, 2 B-F, 3 B+F/4.
inline uint16_t blendPixel(uint16_t b, uint16_t f, int mode) {
    int br = b & 0x1F, bg = (b >> 5) & 0x1F, bb = (b >> 10) & 0x1F;
    int fr = f & 0x1F, fg = (f >> 5) & 0x1F, fb = (f >> 10) & 0x1F;
    int r, g, bl;
    switch (mode) {
        case 0: r = (br + fr) >> 1; g = (bg + fg) >> 1; bl = (bb + fb) >> 1; break;
        case 1: r = br + fr; g = bg + fg; bl = bb + fb; break;
        case 2: r = br - fr; g = bg - fg; bl = bb - fb; break;
        default: r = br + (fr >> 2); g = bg + (fg >> 2); bl = bb + (fb >> 2); break;
    }
    r = r < 0 ? 0 : (r > 31 ? 31 : r);
    g = g < 0 ? 0 : (g > 31 ? 31 : g);
    bl = bl < 0 ? 0 : (bl > 31 ? 31 : bl);
    return static_cast<uint16_t>(r | (g << 5) | (bl << 10));
}

// Writes one pixel: skipped when the mask check is on and the target carries the mask bit;
// the stored mask bit is the source's (texel bit 15) or the forced one.
inline void putPixel(uint16_t* dst, uint16_t colour, bool semi, int semiMode, bool checkMask, uint16_t maskOr) {
    uint16_t back = *dst;
    if (checkMask && (back & 0x8000)) return;
    uint16_t out = semi ? static_cast<uint16_t>(blendPixel(back, colour, semiMode) | (colour & 0x8000)) : colour;
    *dst = static_cast<uint16_t>(out | maskOr);
}

// 8-bit channels (already modulated) to a 15-bit pixel, with optional dithering.
inline uint16_t packColour(int r, int g, int b, int dither) {
    r = clamp255(r + dither) >> 3;
    g = clamp255(g + dither) >> 3;
    b = clamp255(b + dither) >> 3;
    return static_cast<uint16_t>(r | (g << 5) | (b << 10));
}

// A texel modulated by an 8-bit colour where 128 is neutral; keeps the texel's mask bit.
inline uint16_t modulateTexel(uint16_t texel, int r, int g, int b, int dither) {
    int tr = texel & 0x1F, tg = (texel >> 5) & 0x1F, tb = (texel >> 10) & 0x1F;
    return static_cast<uint16_t>(packColour((tr * r) >> 4, (tg * g) >> 4, (tb * b) >> 4, dither) |
                                 (texel & 0x8000));
}

}  // namespace nuvex
