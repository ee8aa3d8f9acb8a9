// The seam between command decoding and whatever puts pixels into video memory. The
// software renderer draws straight into gpu.vram; a hardware renderer keeps its own copy
// of video memory and is told when the CPU side changed gpu.vram (vramWritten) and before
// the CPU side reads it (vramNeeded). Rectangles are in halfwords and wrap like VRAM.
#pragma once
#include <cstdint>

#include "plugins/gpu/primitives.h"

namespace nuvex {

class DrawBackend {
public:
    virtual ~DrawBackend() = default;
    virtual void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const DrawStyle& style) = 0;
    virtual void line(const Vertex& a, const Vertex& b, const DrawStyle& style) = 0;
    virtual void rectangle(int x, int y, int width, int height, int u, int v, uint32_t colour,
                           const DrawStyle& style, bool flipX, bool flipY) = 0;
    virtual void fill(uint32_t colour, uint32_t position, uint32_t size) = 0;
    virtual void copy(uint32_t source, uint32_t destination, uint32_t size) = 0;
    virtual void vramWritten(int x, int y, int width, int height) = 0;
    virtual void vramNeeded(int x, int y, int width, int height) = 0;
};

// The software renderer; the current backend unless a plug-in installs another.
DrawBackend& softwareBackend();
DrawBackend& drawBackend();
void setDrawBackend(DrawBackend* backend);  // null: back to the software renderer

}  // namespace nuvex
