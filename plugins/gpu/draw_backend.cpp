/*
 * Supplies the default drawing backend and the pointer every drawing call goes through: the
 * software backend forwards each primitive to the free drawing functions, which work on gpu.vram,
 * and setDrawBackend swaps in another backend or falls back to it.
 */
#include "plugins/gpu/draw_backend.h"

#include "plugins/gpu/transfer.h"

namespace nuvex {
namespace {

class SoftwareBackend final : public DrawBackend {
public:
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const DrawStyle& style) override {
        drawTriangle(a, b, c, style);
    }
    void line(const Vertex& a, const Vertex& b, const DrawStyle& style) override { drawLine(a, b, style); }
    void rectangle(int x, int y, int width, int height, int u, int v, uint32_t colour, const DrawStyle& style,
                   bool flipX, bool flipY) override {
        drawRectangle(x, y, width, height, u, v, colour, style, flipX, flipY);
    }
    void fill(uint32_t colour, uint32_t position, uint32_t size) override { fillRectangle(colour, position, size); }
    void copy(uint32_t source, uint32_t destination, uint32_t size) override {
        copyVramToVram(source, destination, size);
    }
    // Both notifications are empty because this backend draws into gpu.vram itself, so there is no
    // second copy to keep in step.
    void vramWritten(int, int, int, int) override {}
    void vramNeeded(int, int, int, int) override {}
};

SoftwareBackend software;
DrawBackend* current = &software;

}  // namespace

DrawBackend& softwareBackend() { return software; }
DrawBackend& drawBackend() { return *current; }
// A null argument restores the software backend, so drawBackend never dereferences null; the
// pointer is only stored, not owned, so an installed backend has to stay alive while it is
// current.
void setDrawBackend(DrawBackend* backend) { current = backend ? backend : &software; }

}  // namespace nuvex
