#include <algorithm>
#include <cstdlib>

#include "plugins/gpu/pixel_ops.h"
#include "plugins/gpu/primitives.h"
#include "plugins/gpu/vram.h"

namespace nuvex {

void drawLine(const Vertex& a, const Vertex& b, const DrawStyle& style) {
    int dx = b.x - a.x, dy = b.y - a.y;
    if (std::abs(dx) >= 1024 || std::abs(dy) >= 512) return;
    const DrawEnv& env = gpu.env;
    int steps = std::max(std::abs(dx), std::abs(dy));
    // 16.16 stepping from the first end point to the second, both drawn.
    int64_t x = (int64_t(a.x) << 16) + (1 << 15), y = (int64_t(a.y) << 16) + (1 << 15);
    int64_t r = (int64_t(a.r) << 16) + (1 << 15), g = (int64_t(a.g) << 16) + (1 << 15),
            bl = (int64_t(a.b) << 16) + (1 << 15);
    int64_t sx = 0, sy = 0, sr = 0, sg = 0, sb = 0;
    if (steps > 0) {
        sx = (int64_t(dx) << 16) / steps;
        sy = (int64_t(dy) << 16) / steps;
        if (style.gouraud) {
            sr = (int64_t(b.r - a.r) << 16) / steps;
            sg = (int64_t(b.g - a.g) << 16) / steps;
            sb = (int64_t(b.b - a.b) << 16) / steps;
        }
    }
    const bool dither = style.dither && style.gouraud;
    const uint16_t maskOr = env.setMask ? 0x8000 : 0;
    for (int i = 0; i <= steps; ++i) {
        int px = static_cast<int>(x >> 16), py = static_cast<int>(y >> 16);
        if (px >= env.areaLeft && px <= env.areaRight && py >= env.areaTop && py <= env.areaBottom) {
            int d = dither ? kDitherTable[py & 3][px & 3] : 0;
            uint16_t pixel = packColour(static_cast<int>(r >> 16), static_cast<int>(g >> 16),
                                        static_cast<int>(bl >> 16), d);
            putPixel(&vramAt(px, py), pixel, style.semi, style.semiMode, env.checkMask, maskOr);
        }
        x += sx; y += sy; r += sr; g += sg; bl += sb;
    }
}

}  // namespace nuvex
