// The OpenGL drawing backend: video memory as an R16UI texture of 1024*S x 512*S drawn
// through a framebuffer, a read copy the shaders sample (destination reads, textures),
// and the bookkeeping that keeps both and the CPU's gpu.vram coherent.
#pragma once
#include <string>
#include <vector>

#include "plugins/gpu/display_frame.h"
#include "plugins/gpu/draw_backend.h"
#include "plugins/gpu/opengl/gl_shaders.h"
#include "plugins/gpu/opengl/tile_set.h"

namespace dazo {

// One primitive for the instanced draw (see the primitive shader for the meaning).
struct Primitive {
    int32_t box[4];
    int32_t v01[4];
    int32_t v2f[4];
    uint32_t tex[4];
    uint32_t planes[5][4];
};

class GlRenderer final : public nuvex::DrawBackend {
public:
    // Needs a current context; false with a reason when the GL objects cannot be made.
    bool create(const char* pluginName, int scale, bool ditherScaled, std::string& reason);
    // Brings gpu.vram up to date and frees the GL objects.
    void destroy();
    int scale() const { return scale_; }

    void triangle(const nuvex::Vertex& a, const nuvex::Vertex& b, const nuvex::Vertex& c,
                  const nuvex::DrawStyle& style) override;
    void line(const nuvex::Vertex& a, const nuvex::Vertex& b, const nuvex::DrawStyle& style) override;
    void rectangle(int x, int y, int width, int height, int u, int v, uint32_t colour, const nuvex::DrawStyle& style,
                   bool flipX, bool flipY) override;
    void fill(uint32_t colour, uint32_t position, uint32_t size) override;
    void copy(uint32_t source, uint32_t destination, uint32_t size) override;
    void vramWritten(int x, int y, int width, int height) override;
    void vramNeeded(int x, int y, int width, int height) override;

    // The display area at the internal resolution.
    void buildFrame(nuvex::Frame& frame);
    // Reports the first GL error on stderr (once); true when there was one.
    bool checkErrors(const char* where);

private:
    const char* pluginName_ = "gpuDazoOpenGL";
    int scale_ = 1;
    bool ditherScaled_ = false;
    GLuint drawTex_ = 0, readTex_ = 0, stageTex_ = 0, clutTex_ = 0, displayTex_ = 0;
    GLuint drawFbo_ = 0, readFbo_ = 0, stageFbo_ = 0, displayFbo_ = 0;
    GLuint vao_ = 0, emptyVao_ = 0, vbo_ = 0;
    int displayW_ = 0, displayH_ = 0;
    GlPrograms programs_;
    GLint primScale_ = -1;
    TileSet dirty_;     // drawn since the read copy was made
    TileSet cpuStale_;  // drawn on the GPU, gpu.vram older
    TileSet gpuStale_;  // written into gpu.vram, the GPU copy older
    std::vector<Primitive> batch_;
    uint16_t clut_[256] = {};
    bool clutValid_ = false;
    bool errorReported_ = false;
    int lineFlags_ = 0;
    // The two halves of a convex quad share no pixel: the second need not see the first.
    TileSet dirtyBeforeLast_;
    bool lastWasTriangle_ = false;
    int lastA_[2] = {}, lastB_[2] = {}, lastC_[2] = {};

    void flush();
    void uploadStale();
    void refreshReadCopy();
    void readBack(int x, int y, int w, int h);
    void drawRect(GLuint program, GLuint target, int targetW, int targetH, int x0, int y0, int x1, int y1);
    // Syncs whatever the next primitive reads and queues it.
    void queue(const Primitive& p, bool readsBack, const nuvex::DrawStyle& style, bool quadHalf = false);
    int baseFlags(const nuvex::DrawStyle& style) const;
    static bool drawsOnItsTexture(const Primitive& p, const nuvex::DrawStyle& style);
    template <typename Draw>
    void drawOnCpu(const Primitive& p, const nuvex::DrawStyle& style, Draw draw);
    static void linePixel(void* self, int x, int y, uint16_t colour);
};

}  // namespace dazo
