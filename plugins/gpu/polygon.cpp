#include <algorithm>
#include <cstdint>

#include "plugins/gpu/pixel_ops.h"
#include "plugins/gpu/primitives.h"
#include "plugins/gpu/vram.h"

namespace nuvex {
namespace {

inline int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Attribute values as a plane over the screen, as the console sets them up: gradients per
// pixel in 20.12 fixed point, cut toward zero, and the value at the first vertex (in command
// order) plus one half; a pixel takes the whole part.
struct Plane {
    static constexpr int kFraction = 12;
    int64_t dx = 0, dy = 0, origin = 0;
    void set(int a0, int a1, int a2, const Vertex& v0, const Vertex& v1, const Vertex& v2, int64_t area) {
        int64_t numX = int64_t(a1 - a0) * (v2.y - v0.y) - int64_t(a2 - a0) * (v1.y - v0.y);
        int64_t numY = int64_t(a2 - a0) * (v1.x - v0.x) - int64_t(a1 - a0) * (v2.x - v0.x);
        dx = numX * (int64_t(1) << kFraction) / area;
        dy = numY * (int64_t(1) << kFraction) / area;
        origin = (int64_t(a0) << kFraction) + (int64_t(1) << (kFraction - 1)) - dx * v0.x - dy * v0.y;
    }
    int64_t at(int x, int y) const { return origin + dx * x + dy * y; }
};

// One edge's bound on x for each row, stepped down the rows without dividing: the bound is
// floor((k(y) - bias) / |dy|) with k(y) = dx * (y - ay) + dy * ax, kept as quotient and
// remainder. Rows with y on the far side of the edge are handled by the dy == 0 case only.
struct Edge {
    int64_t dx = 0, dy = 0;
    int kind = 0;        // -1: lower bound on x, 1: upper bound, 0: horizontal
    bool rowInside = true;
    int64_t q = 0, r = 0, den = 1, stepQ = 0, stepR = 0;

    void start(const Vertex& a, const Vertex& b, int y) {
        dx = b.x - a.x;
        dy = b.y - a.y;
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        int64_t bias = topLeft ? 0 : 1;
        int64_t n = dx * (y - a.y) + dy * a.x - bias;
        if (dy == 0) {
            kind = 0;
            // Constant over x: the whole row is in or out; rows only change by dx per step.
            q = n;
            stepQ = dx;
            return;
        }
        kind = dy < 0 ? -1 : 1;
        den = dy < 0 ? -dy : dy;
        q = floorDiv(n, den);
        r = n - q * den;
        stepQ = floorDiv(dx, den);
        stepR = dx - stepQ * den;
    }
    void nextRow() {
        q += stepQ;
        if (kind != 0) {
            r += stepR;
            if (r >= den) {
                r -= den;
                ++q;
            }
        }
    }
};

template <bool Textured, bool Gouraud, bool Raw, int Depth = 2>
void fillTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, int64_t area, const DrawStyle& style) {
    const DrawEnv& env = gpu.env;
    int minY = std::max({std::min({v0.y, v1.y, v2.y}), env.areaTop});
    int maxY = std::min({std::max({v0.y, v1.y, v2.y}), env.areaBottom});
    int minX = std::max({std::min({v0.x, v1.x, v2.x}), env.areaLeft});
    int maxX = std::min({std::max({v0.x, v1.x, v2.x}), env.areaRight});
    if (minY > maxY || minX > maxX) return;

    Edge edges[3];
    edges[0].start(v0, v1, minY);
    edges[1].start(v1, v2, minY);
    edges[2].start(v2, v0, minY);
    Plane pr, pg, pb, pu, pv;
    if (Gouraud && !(Textured && Raw)) {
        pr.set(v0.r, v1.r, v2.r, v0, v1, v2, area);
        pg.set(v0.g, v1.g, v2.g, v0, v1, v2, area);
        pb.set(v0.b, v1.b, v2.b, v0, v1, v2, area);
    }
    if (Textured) {
        pu.set(v0.u, v1.u, v2.u, v0, v1, v2, area);
        pv.set(v0.v, v1.v, v2.v, v0, v1, v2, area);
    }
    const bool dither = style.dither && (Gouraud || (Textured && !Raw));
    const bool semi = style.semi;
    const int semiMode = style.semiMode;
    const bool checkMask = env.checkMask;
    const uint16_t maskOr = env.setMask ? 0x8000 : 0;
    const int flatR = v0.r, flatG = v0.g, flatB = v0.b;
    const uint16_t flatPixel = packColour(flatR, flatG, flatB, 0);
    const TextureContext* tex = style.tex;

    for (int y = minY; y <= maxY; ++y) {
        int64_t lo = minX, hi = maxX;
        for (Edge& e : edges) {
            if (e.kind == 0) {
                if (e.q < 0) hi = lo - 1;  // outside this edge's half-plane
            } else if (e.kind < 0) {
                lo = std::max(lo, -e.q);
            } else {
                hi = std::min(hi, e.q);
            }
            e.nextRow();
        }
        if (lo > hi) continue;
        int x0 = static_cast<int>(lo), x1 = static_cast<int>(hi);
        uint16_t* row = vramRow(y);
        const int8_t* ditherRow = kDitherTable[y & 3];
        int64_t r = 0, g = 0, b = 0, u = 0, v = 0;
        if (Gouraud && !(Textured && Raw)) { r = pr.at(x0, y); g = pg.at(x0, y); b = pb.at(x0, y); }
        if (Textured) { u = pu.at(x0, y); v = pv.at(x0, y); }
        for (int x = x0; x <= x1; ++x) {
            int cr = flatR, cg = flatG, cb = flatB;
            if (Gouraud && !(Textured && Raw)) {
                cr = static_cast<int>(r >> Plane::kFraction);
                cg = static_cast<int>(g >> Plane::kFraction);
                cb = static_cast<int>(b >> Plane::kFraction);
                r += pr.dx; g += pg.dx; b += pb.dx;
            }
            int d = dither ? ditherRow[x & 3] : 0;
            uint16_t pixel;
            bool pixelSemi = semi;
            if (Textured) {
                uint32_t tu = static_cast<uint32_t>(u >> Plane::kFraction), tv = static_cast<uint32_t>(v >> Plane::kFraction);
                u += pu.dx; v += pv.dx;
                uint16_t texel = sampleTextureAt<Depth>(*tex, tu, tv);
                if (texel == 0) continue;
                pixelSemi = semi && (texel & 0x8000);
                pixel = Raw ? texel : modulateTexel(texel, cr, cg, cb, d);
            } else if (Gouraud) {
                pixel = packColour(cr, cg, cb, d);
            } else {
                pixel = flatPixel;
            }
            putPixel(&row[x], pixel, pixelSemi, semiMode, checkMask, maskOr);
        }
    }
}

template <int Depth>
void fillTextured(const Vertex& a, const Vertex& b, const Vertex& c, int64_t area, const DrawStyle& style) {
    if (style.raw) fillTriangle<true, false, true, Depth>(a, b, c, area, style);
    else if (style.gouraud) fillTriangle<true, true, false, Depth>(a, b, c, area, style);
    else fillTriangle<true, false, false, Depth>(a, b, c, area, style);
}

}  // namespace

PlaneSetup trianglePlane(int a0, int a1, int a2, const Vertex& v0, const Vertex& v1, const Vertex& v2, int64_t area) {
    Plane p;
    p.set(a0, a1, a2, v0, v1, v2, area);
    return {p.dx, p.dy, p.origin};
}

void drawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const DrawStyle& style) {
    // The console refuses primitives spanning 1024 or more columns or 512 or more rows.
    int minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    int minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    if (maxX - minX >= 1024 || maxY - minY >= 512) return;
    int64_t area = int64_t(b.x - a.x) * (c.y - a.y) - int64_t(c.x - a.x) * (b.y - a.y);
    if (area == 0) return;
    const Vertex* v1 = &b;
    const Vertex* v2 = &c;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    const bool textured = style.textured && style.tex;
    if (textured) {
        switch (style.tex->depth) {
            case 0: fillTextured<0>(a, *v1, *v2, area, style); break;
            case 1: fillTextured<1>(a, *v1, *v2, area, style); break;
            default: fillTextured<2>(a, *v1, *v2, area, style); break;
        }
    } else if (style.gouraud) {
        fillTriangle<false, true, false>(a, *v1, *v2, area, style);
    } else {
        fillTriangle<false, false, false>(a, *v1, *v2, area, style);
    }
}

}  // namespace nuvex
