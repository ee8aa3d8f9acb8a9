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

// Lines including both end points; skipped beyond the same size limits. With a sink, each
// pixel inside the drawing area goes to it with its colour before blending and masking.
using LinePixelFn = void (*)(void* context, int x, int y, uint16_t colour);
void drawLine(const Vertex& a, const Vertex& b, const DrawStyle& style, LinePixelFn sink = nullptr,
              void* sinkContext = nullptr);

// An attribute as a plane over the screen (20.12 fixed point) the way triangles set it up;
// v0 is the first vertex in command order and area the triangle's doubled, positive area.
struct PlaneSetup {
    int64_t dx, dy, origin;
};
PlaneSetup trianglePlane(int a0, int a1, int a2, const Vertex& v0, const Vertex& v1, const Vertex& v2, int64_t area);

// Axis-aligned sprites; u and v step by one per pixel (backwards with the flip bits).
void drawRectangle(int x, int y, int width, int height, int u, int v, uint32_t colour, const DrawStyle& style,
                   bool flipX, bool flipY);

}  // namespace nuvex
