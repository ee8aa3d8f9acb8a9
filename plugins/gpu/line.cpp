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
    // Positions and colours step exactly from the first end point to the second (both drawn),
    // rounding down between them.
    auto lerp = [steps](int from, int to, int i) {
        if (steps == 0) return from;
        int64_t n = int64_t(to - from) * i;
        int64_t q = n / steps;
        if ((n % steps != 0) && (n < 0)) --q;
        return from + static_cast<int>(q);
    };
    const bool dither = style.dither && style.gouraud;
    const uint16_t maskOr = env.setMask ? 0x8000 : 0;
    for (int i = 0; i <= steps; ++i) {
        int px = lerp(a.x, b.x, i), py = lerp(a.y, b.y, i);
        if (px < env.areaLeft || px > env.areaRight || py < env.areaTop || py > env.areaBottom) continue;
        int r = a.r, g = a.g, bl = a.b;
        if (style.gouraud) {
            r = lerp(a.r, b.r, i);
            g = lerp(a.g, b.g, i);
            bl = lerp(a.b, b.b, i);
        }
        int d = dither ? kDitherTable[py & 3][px & 3] : 0;
        putPixel(&vramAt(px, py), packColour(r, g, bl, d), style.semi, style.semiMode, env.checkMask, maskOr);
    }
}

}  // namespace nuvex
