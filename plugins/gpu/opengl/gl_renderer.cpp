#include "plugins/gpu/opengl/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "plugins/gpu/gp1.h"
#include "plugins/gpu/gpu_state.h"
#include "plugins/gpu/transfer.h"
#include "plugins/gpu/vram.h"

namespace dazo {
namespace {

using nuvex::gpu;

constexpr size_t kBatchLimit = 8192;

GLuint makeTexture(GLenum internal, int w, int h, GLenum format, GLenum type) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, nullptr);
    return t;
}

bool makeFramebuffer(GLuint texture, GLuint& fbo) {
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

struct Rect {
    int x, y, w, h;
};

Rect decodeRect(uint32_t position, uint32_t size) {
    return {static_cast<int>(position & 0x3FF), static_cast<int>((position >> 16) & 0x1FF),
            static_cast<int>(((size & 0xFFFF) - 1) & 0x3FF) + 1, static_cast<int>(((size >> 16) - 1) & 0x1FF) + 1};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

bool GlRenderer::create(const char* pluginName, int scale, bool ditherScaled, std::string& reason) {
    pluginName_ = pluginName;
    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    while (scale > 1 && 1024 * scale > maxSize) --scale;
    if (1024 > maxSize) {
        reason = "textures of 1024 texels are not supported";
        return false;
    }
    scale_ = scale;
    ditherScaled_ = ditherScaled;
    if (!buildPrograms(programs_, reason)) return false;
    const int w = 1024 * scale_, h = 512 * scale_;
    drawTex_ = makeTexture(GL_R16UI, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    readTex_ = makeTexture(GL_R16UI, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    stageTex_ = makeTexture(GL_R16UI, 1024, 512, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    clutTex_ = makeTexture(GL_R16UI, 256, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    if (!makeFramebuffer(drawTex_, drawFbo_) || !makeFramebuffer(readTex_, readFbo_) ||
        !makeFramebuffer(stageTex_, stageFbo_)) {
        reason = "16-bit integer render targets are not supported";
        destroy();
        return false;
    }
    gl.GenVertexArrays(1, &emptyVao_);
    gl.GenVertexArrays(1, &vao_);
    gl.GenBuffers(1, &vbo_);
    gl.BindVertexArray(vao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    for (GLuint i = 0; i < 9; ++i) {
        gl.EnableVertexAttribArray(i);
        const GLenum type = i < 3 ? GL_INT : GL_UNSIGNED_INT;
        gl.VertexAttribIPointer(i, 4, type, sizeof(Primitive), reinterpret_cast<const void*>(size_t(i) * 16));
        gl.VertexAttribDivisor(i, 1);
    }
    gl.BindVertexArray(0);
    gl.UseProgram(programs_.primitive);
    gl.Uniform1i(gl.GetUniformLocation(programs_.primitive, "uVram"), 0);
    gl.Uniform1i(gl.GetUniformLocation(programs_.primitive, "uClut"), 1);
    gl.Uniform1i(gl.GetUniformLocation(programs_.primitive, "uScale"), scale_);
    for (GLuint p : {programs_.scaleUp, programs_.scaleDown, programs_.display}) {
        gl.UseProgram(p);
        gl.Uniform1i(gl.GetUniformLocation(p, "uSource"), 0);
    }
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
    batch_.reserve(kBatchLimit);
    dirty_.clear();
    cpuStale_.clear();
    gpuStale_.clear();
    clutValid_ = false;
    errorReported_ = false;
    // Everything starts from the CPU copy.
    gpuStale_.mark(0, 0, 1024, 512);
    if (checkErrors("setup")) {
        reason = "OpenGL error during setup";
        destroy();
        return false;
    }
    return true;
}

void GlRenderer::destroy() {
    if (drawFbo_) vramNeeded(0, 0, 1024, 512);
    deletePrograms(programs_);
    GLuint textures[] = {drawTex_, readTex_, stageTex_, clutTex_, displayTex_};
    for (GLuint t : textures)
        if (t) gl.DeleteTextures(1, &t);
    GLuint fbos[] = {drawFbo_, readFbo_, stageFbo_, displayFbo_};
    for (GLuint f : fbos)
        if (f) gl.DeleteFramebuffers(1, &f);
    if (vbo_) gl.DeleteBuffers(1, &vbo_);
    if (vao_) gl.DeleteVertexArrays(1, &vao_);
    if (emptyVao_) gl.DeleteVertexArrays(1, &emptyVao_);
    drawTex_ = readTex_ = stageTex_ = clutTex_ = displayTex_ = 0;
    drawFbo_ = readFbo_ = stageFbo_ = displayFbo_ = 0;
    vbo_ = vao_ = emptyVao_ = 0;
    displayW_ = displayH_ = 0;
    batch_.clear();
}

bool GlRenderer::checkErrors(const char* where) {
    GLenum e = gl.GetError();
    if (e == GL_NO_ERROR) return false;
    while (gl.GetError() != GL_NO_ERROR) {
    }
    if (!errorReported_) {
        std::fprintf(stderr, "%s: OpenGL error 0x%04x (%s)\n", pluginName_, static_cast<unsigned>(e), where);
        errorReported_ = true;
    }
    return true;
}

void GlRenderer::drawRect(GLuint program, GLuint target, int targetW, int targetH, int x0, int y0, int x1, int y1) {
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    gl.Viewport(0, 0, targetW, targetH);
    gl.UseProgram(program);
    gl.Uniform4i(gl.GetUniformLocation(program, "uRect"), x0, y0, x1, y1);
    gl.Uniform4i(gl.GetUniformLocation(program, "uTarget"), targetW, targetH, scale_, 0);
    gl.BindVertexArray(emptyVao_);
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
}

void GlRenderer::flush() {
    if (batch_.empty()) return;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    gl.Viewport(0, 0, 1024 * scale_, 512 * scale_);
    gl.UseProgram(programs_.primitive);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, clutTex_);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, readTex_);
    gl.BindVertexArray(vao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Primitive)), batch_.data(),
                  GL_STREAM_DRAW);
    gl.DrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(batch_.size()));
    batch_.clear();
}

void GlRenderer::uploadStale() {
    if (gpuStale_.empty()) return;
    flush();
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 1024);
    gpuStale_.takeAll([this](int x, int y, int w, int h) {
        const uint16_t* src = &gpu.vram[y * 1024 + x];
        gl.ActiveTexture(GL_TEXTURE0);
        if (scale_ == 1) {
            gl.BindTexture(GL_TEXTURE_2D, drawTex_);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, src);
        } else {
            gl.BindTexture(GL_TEXTURE_2D, stageTex_);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, src);
            drawRect(programs_.scaleUp, drawFbo_, 1024 * scale_, 512 * scale_, x * scale_, y * scale_,
                     (x + w) * scale_, (y + h) * scale_);
        }
        dirty_.mark(x, y, w, h);
    });
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlRenderer::refreshReadCopy() {
    flush();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, readFbo_);
    const int s = scale_;
    dirty_.takeAll([s](int x, int y, int w, int h) {
        gl.BlitFramebuffer(x * s, y * s, (x + w) * s, (y + h) * s, x * s, y * s, (x + w) * s, (y + h) * s,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    });
}

void GlRenderer::readBack(int x, int y, int w, int h) {
    GLuint source = drawFbo_;
    if (scale_ > 1) {
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, drawTex_);
        drawRect(programs_.scaleDown, stageFbo_, 1024, 512, x, y, x + w, y + h);
        source = stageFbo_;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 1024);
    gl.ReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &gpu.vram[y * 1024 + x]);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void GlRenderer::vramNeeded(int x, int y, int width, int height) {
    if (!cpuStale_.any(x, y, width, height)) return;
    flush();
    cpuStale_.take(x, y, width, height, [this](int rx, int ry, int rw, int rh) { readBack(rx, ry, rw, rh); });
}

void GlRenderer::vramWritten(int x, int y, int width, int height) {
    lastWasTriangle_ = false;
    gpuStale_.mark(x, y, width, height);
}

int GlRenderer::baseFlags(const nuvex::DrawStyle& style) const {
    const nuvex::DrawEnv& env = gpu.env;
    int flags = 0;
    if (style.semi) flags |= kFlagSemi;
    flags |= (style.semiMode & 3) << kSemiModeShift;
    if (env.checkMask) flags |= kFlagCheckMask;
    if (env.setMask) flags |= kFlagSetMask;
    if (style.textured && style.tex) {
        flags |= kFlagTextured | ((style.tex->depth & 3) << kDepthShift);
        if (style.raw) flags |= kFlagRaw;
    }
    return flags;
}

void GlRenderer::queue(const Primitive& p, bool readsBack, const nuvex::DrawStyle& style, bool quadHalf) {
    if (!gpuStale_.empty()) {
        uploadStale();
        quadHalf = false;
    }
    const int bx = p.box[0], by = p.box[1], bw = p.box[2] - p.box[0] + 1, bh = p.box[3] - p.box[1] + 1;
    bool conflict = readsBack && (quadHalf ? dirtyBeforeLast_ : dirty_).any(bx, by, bw, bh);
    if (style.textured && style.tex) {
        const nuvex::TextureContext& t = *style.tex;
        if (t.depth < 2 && t.clut) {
            const int entries = t.depth == 0 ? 16 : 256;
            if (!clutValid_ || std::memcmp(clut_, t.clut, size_t(entries) * 2) != 0) {
                flush();
                std::memcpy(clut_, t.clut, sizeof clut_);
                gl.ActiveTexture(GL_TEXTURE1);
                gl.BindTexture(GL_TEXTURE_2D, clutTex_);
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, clut_);
                gl.ActiveTexture(GL_TEXTURE0);
                clutValid_ = true;
            }
        }
        const int width = t.depth == 0 ? 64 : (t.depth == 1 ? 128 : 256);
        conflict = conflict || dirty_.any(t.baseX, t.baseY, width, 256);
    }
    if (conflict) refreshReadCopy();
    dirtyBeforeLast_ = dirty_;
    batch_.push_back(p);
    dirty_.mark(bx, by, bw, bh);
    cpuStale_.mark(bx, by, bw, bh);
    if (batch_.size() >= kBatchLimit) flush();
}

bool GlRenderer::drawsOnItsTexture(const Primitive& p, const nuvex::DrawStyle& style) {
    if (!style.textured || !style.tex) return false;
    // Pages are whole tiles, so tile overlap is pixel overlap.
    const nuvex::TextureContext& t = *style.tex;
    TileSet page;
    page.mark(t.baseX, t.baseY, t.depth == 0 ? 64 : (t.depth == 1 ? 128 : 256), 256);
    return page.any(p.box[0], p.box[1], p.box[2] - p.box[0] + 1, p.box[3] - p.box[1] + 1);
}

template <typename Draw>
void GlRenderer::drawOnCpu(const Primitive& p, const nuvex::DrawStyle& style, Draw draw) {
    const nuvex::TextureContext& t = *style.tex;
    const int bx = p.box[0], by = p.box[1], bw = p.box[2] - p.box[0] + 1, bh = p.box[3] - p.box[1] + 1;
    vramNeeded(t.baseX, t.baseY, 256, 256);
    vramNeeded(bx, by, bw, bh);
    draw();
    vramWritten(bx, by, bw, bh);
}

void GlRenderer::triangle(const nuvex::Vertex& a, const nuvex::Vertex& b, const nuvex::Vertex& c,
                          const nuvex::DrawStyle& style) {
    const int minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    if (maxX - minX >= 1024 || maxY - minY >= 512) return;
    int64_t area = int64_t(b.x - a.x) * (c.y - a.y) - int64_t(c.x - a.x) * (b.y - a.y);
    if (area == 0) return;
    const nuvex::Vertex* v1 = &b;
    const nuvex::Vertex* v2 = &c;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    // The second half of a quad comes as (b, c, d) after (a, b, c); when a and d lie on
    // opposite sides of bc the halves are disjoint.
    auto side = [&](const int* p) {
        return int64_t(b.x - a.x) * (p[1] - a.y) - int64_t(b.y - a.y) * (p[0] - a.x);
    };
    const int cPos[2] = {c.x, c.y};
    const bool quadHalf = lastWasTriangle_ && a.x == lastB_[0] && a.y == lastB_[1] && b.x == lastC_[0] &&
                          b.y == lastC_[1] && ((side(lastA_) < 0 && side(cPos) > 0) || (side(lastA_) > 0 && side(cPos) < 0));
    lastWasTriangle_ = false;
    const nuvex::DrawEnv& env = gpu.env;
    Primitive p{};
    p.box[0] = std::max(minX, env.areaLeft);
    p.box[1] = std::max(minY, env.areaTop);
    p.box[2] = std::min(maxX, env.areaRight);
    p.box[3] = std::min(maxY, env.areaBottom);
    if (p.box[0] > p.box[2] || p.box[1] > p.box[3]) return;
    const bool textured = style.textured && style.tex;
    const bool colourPlanes = style.gouraud && !(textured && style.raw);
    int flags = kKindTriangle | baseFlags(style);
    if (colourPlanes) flags |= kFlagGouraud;
    if (style.dither && (style.gouraud || (textured && !style.raw)) && (scale_ == 1 || ditherScaled_))
        flags |= kFlagDither;
    p.v01[0] = a.x;
    p.v01[1] = a.y;
    p.v01[2] = v1->x;
    p.v01[3] = v1->y;
    p.v2f[0] = v2->x;
    p.v2f[1] = v2->y;
    p.v2f[2] = flags;
    p.v2f[3] = (a.r & 0xFF) | ((a.g & 0xFF) << 8) | ((a.b & 0xFF) << 16);
    auto setPlane = [&](uint32_t* out, int a0, int a1, int a2) {
        nuvex::PlaneSetup s = nuvex::trianglePlane(a0, a1, a2, a, *v1, *v2, area);
        out[0] = static_cast<uint32_t>(s.dx);
        out[1] = static_cast<uint32_t>(s.dy);
        out[2] = static_cast<uint32_t>(s.origin * scale_);
    };
    if (colourPlanes) {
        setPlane(p.planes[0], a.r, v1->r, v2->r);
        setPlane(p.planes[1], a.g, v1->g, v2->g);
        setPlane(p.planes[2], a.b, v1->b, v2->b);
    }
    if (textured) {
        const nuvex::TextureContext& t = *style.tex;
        p.tex[0] = static_cast<uint32_t>(t.baseX) | (static_cast<uint32_t>(t.baseY) << 16);
        p.tex[1] = (t.andU & 0xFF) | ((t.orU & 0xFF) << 8) | ((t.andV & 0xFF) << 16) | ((t.orV & 0xFF) << 24);
        setPlane(p.planes[3], a.u, v1->u, v2->u);
        setPlane(p.planes[4], a.v, v1->v, v2->v);
    }
    // A triangle reading texels it has just drawn sees them change under it: only drawing
    // pixel by pixel in the console's order gets that right.
    if (drawsOnItsTexture(p, style)) {
        drawOnCpu(p, style, [&] { nuvex::drawTriangle(a, b, c, style); });
        return;
    }
    queue(p, style.semi || env.checkMask, style, quadHalf);
    lastWasTriangle_ = true;
    lastA_[0] = a.x, lastA_[1] = a.y, lastB_[0] = b.x, lastB_[1] = b.y, lastC_[0] = c.x, lastC_[1] = c.y;
}

void GlRenderer::rectangle(int x, int y, int width, int height, int u, int v, uint32_t colour,
                           const nuvex::DrawStyle& style, bool flipX, bool flipY) {
    lastWasTriangle_ = false;
    const nuvex::DrawEnv& env = gpu.env;
    Primitive p{};
    p.box[0] = std::max(x, env.areaLeft);
    p.box[2] = std::min(x + width - 1, env.areaRight);
    p.box[1] = std::max(y, env.areaTop);
    p.box[3] = std::min(y + height - 1, env.areaBottom);
    if (p.box[0] > p.box[2] || p.box[1] > p.box[3]) return;
    p.v2f[2] = kKindRectangle | baseFlags(style);
    p.v2f[3] = static_cast<int32_t>(colour & 0xFFFFFF);
    if (style.textured && style.tex) {
        const nuvex::TextureContext& t = *style.tex;
        p.tex[0] = static_cast<uint32_t>(t.baseX) | (static_cast<uint32_t>(t.baseY) << 16);
        p.tex[1] = (t.andU & 0xFF) | ((t.orU & 0xFF) << 8) | ((t.andV & 0xFF) << 16) | ((t.orV & 0xFF) << 24);
    }
    p.planes[3][0] = static_cast<uint32_t>(flipX ? -1 : 1);
    p.planes[3][1] = static_cast<uint32_t>(x);
    p.planes[3][2] = static_cast<uint32_t>(u);
    p.planes[4][0] = static_cast<uint32_t>(flipY ? -1 : 1);
    p.planes[4][1] = static_cast<uint32_t>(y);
    p.planes[4][2] = static_cast<uint32_t>(v);
    if (drawsOnItsTexture(p, style)) {
        drawOnCpu(p, style, [&] { nuvex::drawRectangle(x, y, width, height, u, v, colour, style, flipX, flipY); });
        return;
    }
    queue(p, style.semi || env.checkMask, style);
}

void GlRenderer::linePixel(void* self, int x, int y, uint16_t colour) {
    auto* r = static_cast<GlRenderer*>(self);
    Primitive p{};
    p.box[0] = p.box[2] = x;
    p.box[1] = p.box[3] = y;
    p.v2f[2] = r->lineFlags_;
    p.v2f[3] = colour;
    r->batch_.push_back(p);
    if (r->batch_.size() >= kBatchLimit) r->flush();
}

void GlRenderer::line(const nuvex::Vertex& a, const nuvex::Vertex& b, const nuvex::DrawStyle& style) {
    lastWasTriangle_ = false;
    const nuvex::DrawEnv& env = gpu.env;
    const int x0 = std::max(std::min(a.x, b.x), env.areaLeft), x1 = std::min(std::max(a.x, b.x), env.areaRight);
    const int y0 = std::max(std::min(a.y, b.y), env.areaTop), y1 = std::min(std::max(a.y, b.y), env.areaBottom);
    if (x0 > x1 || y0 > y1) return;
    uploadStale();
    if ((style.semi || env.checkMask) && dirty_.any(x0, y0, x1 - x0 + 1, y1 - y0 + 1)) refreshReadCopy();
    nuvex::DrawStyle flat = style;
    flat.textured = false;
    lineFlags_ = kKindPixel | baseFlags(flat);
    // Dithering of lines happens on the 1x grid in the line's own colours.
    if (scale_ > 1 && !ditherScaled_) flat.dither = false;
    nuvex::drawLine(a, b, flat, &GlRenderer::linePixel, this);
    dirty_.mark(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    cpuStale_.mark(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void GlRenderer::fill(uint32_t colour, uint32_t position, uint32_t size) {
    lastWasTriangle_ = false;
    const int x = static_cast<int>(position & 0x3F0), y = static_cast<int>((position >> 16) & 0x1FF);
    const int w = static_cast<int>(((size & 0x3FF) + 0xF) & ~0xFu), h = static_cast<int>((size >> 16) & 0x1FF);
    if (w == 0 || h == 0) return;
    uploadStale();
    flush();
    const GLuint value[4] = {nuvex::rgb24To15(colour), 0, 0, 0};
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    gl.Enable(GL_SCISSOR_TEST);
    const int s = scale_;
    for (int py = 0; py < 2; ++py) {
        const int ry = py == 0 ? y : 0, rh = py == 0 ? std::min(h, 512 - y) : y + h - 512;
        if (rh <= 0) continue;
        for (int pxi = 0; pxi < 2; ++pxi) {
            const int rx = pxi == 0 ? x : 0, rw = pxi == 0 ? std::min(w, 1024 - x) : x + w - 1024;
            if (rw <= 0) continue;
            gl.Scissor(rx * s, ry * s, rw * s, rh * s);
            gl.ClearBufferuiv(GL_COLOR, 0, value);
        }
    }
    gl.Disable(GL_SCISSOR_TEST);
    dirty_.mark(x, y, w, h);
    cpuStale_.mark(x, y, w, h);
}

void GlRenderer::copy(uint32_t source, uint32_t destination, uint32_t size) {
    lastWasTriangle_ = false;
    const Rect src = decodeRect(source, size), dst = decodeRect(destination, size);
    const bool gpuPath = !gpu.env.checkMask && !gpu.env.setMask && src.x + src.w <= 1024 && src.y + src.h <= 512 &&
                         dst.x + dst.w <= 1024 && dst.y + dst.h <= 512 && !overlaps(src, dst);
    if (!gpuPath) {
        // The console's row order and mask rules, on the synced CPU copy.
        vramNeeded(src.x, src.y, src.w, src.h);
        vramNeeded(dst.x, dst.y, dst.w, dst.h);
        nuvex::copyVramToVram(source, destination, size);
        vramWritten(dst.x, dst.y, dst.w, dst.h);
        return;
    }
    uploadStale();
    flush();
    if (dirty_.any(src.x, src.y, src.w, src.h)) refreshReadCopy();
    const int s = scale_;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    gl.BlitFramebuffer(src.x * s, src.y * s, (src.x + src.w) * s, (src.y + src.h) * s, dst.x * s, dst.y * s,
                       (dst.x + dst.w) * s, (dst.y + dst.h) * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    dirty_.mark(dst.x, dst.y, dst.w, dst.h);
    cpuStale_.mark(dst.x, dst.y, dst.w, dst.h);
}

void GlRenderer::buildFrame(nuvex::Frame& frame) {
    uploadStale();
    flush();
    const int s = scale_;
    frame.width = nuvex::displayWidth() * s;
    frame.height = nuvex::displayHeight() * s;
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0);
    if (gpu.display.enabled) {
        if (displayW_ != frame.width || displayH_ != frame.height) {
            if (displayTex_) gl.DeleteTextures(1, &displayTex_);
            if (displayFbo_) gl.DeleteFramebuffers(1, &displayFbo_);
            displayTex_ = makeTexture(GL_RGBA8, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE);
            makeFramebuffer(displayTex_, displayFbo_);
            displayW_ = frame.width;
            displayH_ = frame.height;
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, drawTex_);
        gl.UseProgram(programs_.display);
        gl.Uniform4i(gl.GetUniformLocation(programs_.display, "uDisplay"), gpu.display.startX, gpu.display.startY,
                     nuvex::displayIs24Bit() ? 1 : 0, 0);
        drawRect(programs_.display, displayFbo_, frame.width, frame.height, 0, 0, frame.width, frame.height);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, displayFbo_);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.ReadPixels(0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frame.pixels.data());
        gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
    }
    checkErrors("frame");
}

}  // namespace dazo
