#include <algorithm>

#include "plugins/gpu/pixel_ops.h"
#include "plugins/gpu/primitives.h"
#include "plugins/gpu/vram.h"

namespace nuvex {

void drawRectangle(int x, int y, int width, int height, int u, int v, uint32_t colour, const DrawStyle& style,
                   bool flipX, bool flipY) {
    const DrawEnv& env = gpu.env;
    int left = std::max(x, env.areaLeft), right = std::min(x + width - 1, env.areaRight);
    int top = std::max(y, env.areaTop), bottom = std::min(y + height - 1, env.areaBottom);
    if (left > right || top > bottom) return;
    int cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
    const uint16_t flat = packColour(cr, cg, cb, 0);
    const uint16_t maskOr = env.setMask ? 0x8000 : 0;
    const bool textured = style.textured && style.tex;
    const int stepU = flipX ? -1 : 1, stepV = flipY ? -1 : 1;
    for (int py = top; py <= bottom; ++py) {
        uint16_t* row = vramRow(py);
        uint32_t tv = static_cast<uint32_t>(v + (py - y) * stepV) & 0xFF;
        uint32_t tu = static_cast<uint32_t>(u + (left - x) * stepU);
        for (int px = left; px <= right; ++px, tu += stepU) {
            uint16_t pixel = flat;
            bool semi = style.semi;
            if (textured) {
                uint16_t texel = sampleTexture(*style.tex, tu & 0xFF, tv);
                if (texel == 0) continue;
                semi = semi && (texel & 0x8000);
                pixel = style.raw ? texel : modulateTexel(texel, cr, cg, cb, 0);
            }
            putPixel(&row[px & (kVramWidth - 1)], pixel, semi, style.semiMode, env.checkMask, maskOr);
        }
    }
}

}  // namespace nuvex
