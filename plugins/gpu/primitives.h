// The drawing primitives after command decoding: vertices in drawing-area coordinates
// (offset already added) and how their pixels are coloured.
#pragma once
#include <cstdint>

#include "plugins/gpu/texture.h"

namespace nuvex {

struct Vertex {
    int x = 0, y = 0;
    int r = 0, g = 0, b = 0;
    int u = 0, v = 0;
};

struct DrawStyle {
    bool textured = false;
    bool gouraud = false;
    bool semi = false;
    bool raw = false;            // texels unmodulated by the colour
    bool dither = false;
    int semiMode = 0;
    const TextureContext* tex = nullptr;
};

// Triangles with the console's fill rule (top-left edges in, bottom-right out), clipped to
// the drawing area; triangles wider than 1023 or taller than 511 pixels are not drawn.
void drawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const DrawStyle& style);

// Lines including both end points; skipped beyond the same size limits.
void drawLine(const Vertex& a, const Vertex& b, const DrawStyle& style);

// Axis-aligned sprites; u and v step by one per pixel (backwards with the flip bits).
void drawRectangle(int x, int y, int width, int height, int u, int v, uint32_t colour, const DrawStyle& style,
                   bool flipX, bool flipY);

}  // namespace nuvex
