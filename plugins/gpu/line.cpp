#include <algorithm>
#include <cstdlib>

#include "plugins/gpu/pixel_ops.h"
#include "plugins/gpu/primitives.h"
#include "plugins/gpu/vram.h"

namespace nuvex {
namespace {

// One coordinate of the line's i-th pixel: the exact position from + i * delta / steps,
// rounded to the nearest pixel, halves going up (roundUp) or down; kept as a quotient and
// remainder over 2 * steps so a step costs no division.
struct Stepper {
    int value = 0;
    int64_t rem = 0, den = 1, stepQ = 0, stepR = 0;
    void start(int from, int delta, int steps, bool roundUp) {
        den = 2 * int64_t(steps);
        // Halves up: floor((2 * from * steps + 2 * i * delta + steps) / den); halves down:
        // the same with the numerator lowered by one.
        int64_t num = 2 * int64_t(from) * steps + steps - (roundUp ? 0 : 1);
        int64_t q = num / den, r = num % den;
        if (r < 0) { r += den; --q; }
        value = static_cast<int>(q);
        rem = r;
        int64_t s = 2 * int64_t(delta);
        stepQ = s / den;
        stepR = s % den;
        if (stepR < 0) { stepR += den; --stepQ; }
    }
    void next() {
        value += static_cast<int>(stepQ);
        rem += stepR;
        if (rem >= den) {
            rem -= den;
            ++value;
        }
    }
};

// Colour channel as on polygons: 12-bit fixed point, step cut toward zero, half added.
struct ColourStep {
    int32_t value = 0, step = 0;
    void start(int from, int to, int steps) {
        value = (from << 12) + (1 << 11);
        step = steps ? static_cast<int32_t>((int64_t(to - from) << 12) / steps) : 0;
    }
    int get() const { return value >> 12; }
};

}  // namespace

void drawLine(const Vertex& a, const Vertex& b, const DrawStyle& style, LinePixelFn sink, void* sinkContext) {
    int dx = b.x - a.x, dy = b.y - a.y;
    if (std::abs(dx) >= 1024 || std::abs(dy) >= 512) return;
    const DrawEnv& env = gpu.env;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const uint16_t maskOr = env.setMask ? 0x8000 : 0;
    // The console dithers flat lines too.
    const bool dither = style.dither;
    if (steps == 0) {
        if (a.x < env.areaLeft || a.x > env.areaRight || a.y < env.areaTop || a.y > env.areaBottom) return;
        int d = dither ? kDitherTable[a.y & 3][a.x & 3] : 0;
        uint16_t colour = packColour(a.r, a.g, a.b, d);
        if (sink) sink(sinkContext, a.x, a.y, colour);
        else putPixel(&vramAt(a.x, a.y), colour, style.semi, style.semiMode, env.checkMask, maskOr);
        return;
    }
    // Both end points are drawn; between them x rounds halves down and y rounds them up.
    Stepper sx, sy;
    sx.start(a.x, dx, steps, false);
    sy.start(a.y, dy, steps, true);
    ColourStep cr, cg, cb;
    if (style.gouraud) {
        cr.start(a.r, b.r, steps);
        cg.start(a.g, b.g, steps);
        cb.start(a.b, b.b, steps);
    }
    const uint16_t flat = packColour(a.r, a.g, a.b, 0);
    for (int i = 0; i <= steps; ++i) {
        const int px = sx.value, py = sy.value;
        if (px >= env.areaLeft && px <= env.areaRight && py >= env.areaTop && py <= env.areaBottom) {
            uint16_t colour = flat;
            int d = dither ? kDitherTable[py & 3][px & 3] : 0;
            if (style.gouraud) colour = packColour(cr.get(), cg.get(), cb.get(), d);
            else if (dither) colour = packColour(a.r, a.g, a.b, d);
            if (sink) sink(sinkContext, px, py, colour);
            else putPixel(&vramAt(px, py), colour, style.semi, style.semiMode, env.checkMask, maskOr);
        }
        sx.next();
        sy.next();
        if (style.gouraud) {
            cr.value += cr.step;
            cg.value += cg.step;
            cb.value += cb.step;
        }
    }
}

}  // namespace nuvex
