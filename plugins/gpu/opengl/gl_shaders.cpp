#include "plugins/gpu/opengl/gl_shaders.h"

#include <vector>

namespace dazo {
namespace {

// One instance per primitive: its box in 1x pixels (inclusive) becomes a quad of the scaled
// target; everything else passes flat to the fragment shader.
const char* kPrimitiveVertex = R"(#version 330 core
layout(location = 0) in ivec4 aBox;
layout(location = 1) in ivec4 aV01;
layout(location = 2) in ivec4 aV2F;
layout(location = 3) in uvec4 aTex;
layout(location = 4) in uvec4 aPr;
layout(location = 5) in uvec4 aPg;
layout(location = 6) in uvec4 aPb;
layout(location = 7) in uvec4 aPu;
layout(location = 8) in uvec4 aPv;
uniform int uScale;
flat out ivec4 vV01;
flat out ivec4 vV2F;
flat out uvec4 vTex;
flat out uvec4 vPr;
flat out uvec4 vPg;
flat out uvec4 vPb;
flat out uvec4 vPu;
flat out uvec4 vPv;
flat out ivec4 vBox;
const ivec2 kCorner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));

// Triangles are drawn as themselves grown by half a subpixel on every side (so no covered
// point is lost to the rasteriser's own tie rules), shifted by half a subpixel so that a
// fragment's centre stands for its top-left corner; the fragment shader decides exactly.
// Very sharp corners would grow too far: those triangles use their bounding box.
bool grownCorner(int i, out vec2 p) {
    vec2 v[3] = vec2[3](vec2(aV01.xy), vec2(aV01.zw), vec2(aV2F.xy));
    vec2 centre = (v[0] + v[1] + v[2]) / 3.0;
    vec2 n[3];
    for (int e = 0; e < 3; ++e) {
        vec2 d = v[(e + 1) % 3] - v[e];
        vec2 m = normalize(vec2(d.y, -d.x));
        n[e] = dot(m, centre - v[e]) > 0.0 ? -m : m;
    }
    bool ok = true;
    for (int k = 0; k < 3; ++k) ok = ok && 1.0 + dot(n[(k + 2) % 3], n[k]) > 0.05;
    vec2 nPrev = n[(i + 2) % 3], nNext = n[i];
    p = v[i] * float(uScale) + 0.5 + 0.5 * (nPrev + nNext) / (1.0 + dot(nPrev, nNext));
    return ok;
}

void main() {
    ivec2 k = kCorner[gl_VertexID];
    vec2 p = vec2(float((k.x == 0 ? aBox.x : aBox.z + 1) * uScale), float((k.y == 0 ? aBox.y : aBox.w + 1) * uScale));
    if ((aV2F.z & 3) == 0) {
        vec2 q;
        if (grownCorner(min(gl_VertexID, 2), q)) p = q;
    }
    gl_Position = vec4(p.x / float(512 * uScale) - 1.0, p.y / float(256 * uScale) - 1.0, 0.0, 1.0);
    vBox = aBox;
    vV01 = aV01; vV2F = aV2F; vTex = aTex;
    vPr = aPr; vPg = aPg; vPb = aPb; vPu = aPu; vPv = aPv;
}
)";

// The software renderer's rules, evaluated at subpixel P = (X, Y) standing for the point
// (X / S, Y / S): integer edge functions with the top-left rule, attribute planes in 20.12
// wrapping uint arithmetic (the true value at a covered point fits in 32 bits), textures
// and dithering on the 1x grid, blending and the mask bit against the read copy.
const char* kPrimitiveFragment = R"(#version 330 core
flat in ivec4 vBox;
flat in ivec4 vV01;
flat in ivec4 vV2F;
flat in uvec4 vTex;
flat in uvec4 vPr;
flat in uvec4 vPg;
flat in uvec4 vPb;
flat in uvec4 vPu;
flat in uvec4 vPv;
uniform usampler2D uVram;
uniform usampler2D uClut;
uniform int uScale;
layout(location = 0) out uint oPixel;
const int kDither[16] = int[16](-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2);

int floorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
int planeAt(uvec4 p, ivec2 P) {
    uint n = p.z + p.x * uint(P.x) + p.y * uint(P.y);
    return floorDiv(int(n), uScale * 4096);
}
bool inside(ivec2 a, ivec2 b, ivec2 P) {
    int dx = b.x - a.x, dy = b.y - a.y;
    int e = dx * (P.y - uScale * a.y) - dy * (P.x - uScale * a.x);
    bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    return topLeft ? e >= 0 : e > 0;
}
uint vramAt(int x, int y) { return texelFetch(uVram, ivec2((x & 1023) * uScale, (y & 511) * uScale), 0).r; }
uint sampleTexture(uint u, uint v) {
    u = ((u & (vTex.y & 255u)) | ((vTex.y >> 8) & 255u)) & 255u;
    v = ((v & ((vTex.y >> 16) & 255u)) | (vTex.y >> 24)) & 255u;
    int baseX = int(vTex.x & 0xFFFFu), baseY = int(vTex.x >> 16);
    int depth = (vV2F.z >> 11) & 3;
    if (depth == 0) {
        uint w = vramAt(baseX + int(u >> 2), baseY + int(v));
        return texelFetch(uClut, ivec2(int((w >> ((u & 3u) * 4u)) & 15u), 0), 0).r;
    }
    if (depth == 1) {
        uint w = vramAt(baseX + int(u >> 1), baseY + int(v));
        return texelFetch(uClut, ivec2(int((w >> ((u & 1u) * 8u)) & 255u), 0), 0).r;
    }
    return vramAt(baseX + int(u), baseY + int(v));
}
uint pack(int r, int g, int b, int d) {
    r = clamp(r + d, 0, 255) >> 3;
    g = clamp(g + d, 0, 255) >> 3;
    b = clamp(b + d, 0, 255) >> 3;
    return uint(r | (g << 5) | (b << 10));
}
uint blend(uint b, uint f, int mode) {
    ivec3 bc = ivec3(int(b & 31u), int((b >> 5) & 31u), int((b >> 10) & 31u));
    ivec3 fc = ivec3(int(f & 31u), int((f >> 5) & 31u), int((f >> 10) & 31u));
    ivec3 c;
    if (mode == 0) c = (bc + fc) >> 1;
    else if (mode == 1) c = bc + fc;
    else if (mode == 2) c = bc - fc;
    else c = bc + (fc >> 2);
    c = clamp(c, 0, 31);
    return uint(c.r | (c.g << 5) | (c.b << 10));
}
void main() {
    ivec2 P = ivec2(gl_FragCoord.xy);
    ivec2 px = P / uScale;
    int flags = vV2F.z;
    int kind = flags & 3;
    int cr = vV2F.w & 255, cg = (vV2F.w >> 8) & 255, cb = (vV2F.w >> 16) & 255;
    uint pixel;
    bool semi = (flags & 64) != 0;
    if (kind == 2) {
        pixel = uint(vV2F.w) & 0xFFFFu;
    } else {
        uint tu = 0u, tv = 0u;
        if (kind == 0) {
            if (any(lessThan(px, vBox.xy)) || any(greaterThan(px, vBox.zw))) discard;
            ivec2 a = vV01.xy, b = vV01.zw, c = vV2F.xy;
            if (!inside(a, b, P) || !inside(b, c, P) || !inside(c, a, P)) discard;
            if ((flags & 8) != 0) { cr = planeAt(vPr, P); cg = planeAt(vPg, P); cb = planeAt(vPb, P); }
            if ((flags & 4) != 0) { tu = uint(planeAt(vPu, P)); tv = uint(planeAt(vPv, P)); }
        } else {
            tu = uint(int(vPu.z) + (px.x - int(vPu.y)) * int(vPu.x));
            tv = uint(int(vPv.z) + (px.y - int(vPv.y)) * int(vPv.x));
        }
        int d = (flags & 32) != 0 ? kDither[(px.y & 3) * 4 + (px.x & 3)] : 0;
        if ((flags & 4) != 0) {
            uint texel = sampleTexture(tu, tv);
            if (texel == 0u) discard;
            semi = semi && (texel & 0x8000u) != 0u;
            if ((flags & 16) != 0) {
                pixel = texel;
            } else {
                int tr = int(texel & 31u), tg = int((texel >> 5) & 31u), tb = int((texel >> 10) & 31u);
                pixel = pack((tr * cr) >> 4, (tg * cg) >> 4, (tb * cb) >> 4, d) | (texel & 0x8000u);
            }
        } else {
            pixel = pack(cr, cg, cb, d);
        }
    }
    uint back = texelFetch(uVram, P, 0).r;
    if ((flags & 512) != 0 && (back & 0x8000u) != 0u) discard;
    uint result = semi ? (blend(back, pixel, (flags >> 7) & 3) | (pixel & 0x8000u)) : pixel;
    oPixel = result | ((flags & 1024) != 0 ? 0x8000u : 0u);
}
)";

// A quad over uRect (target pixels: x0, y0, x1, y1 exclusive) of a uTarget-sized target.
const char* kRectVertex = R"(#version 330 core
uniform ivec4 uRect;
uniform ivec4 uTarget;
const ivec2 kCorner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));
void main() {
    ivec2 k = kCorner[gl_VertexID];
    vec2 p = vec2(float(k.x == 0 ? uRect.x : uRect.z), float(k.y == 0 ? uRect.y : uRect.w));
    gl_Position = vec4(p.x / float(uTarget.x) * 2.0 - 1.0, p.y / float(uTarget.y) * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each 1x pixel becomes an S x S block.
const char* kScaleUpFragment = R"(#version 330 core
uniform usampler2D uSource;
uniform ivec4 uTarget;
layout(location = 0) out uint oPixel;
void main() { oPixel = texelFetch(uSource, ivec2(gl_FragCoord.xy) / uTarget.z, 0).r; }
)";

// The top-left subpixel of each 1x pixel carries its exact value.
const char* kScaleDownFragment = R"(#version 330 core
uniform usampler2D uSource;
uniform ivec4 uTarget;
layout(location = 0) out uint oPixel;
void main() { oPixel = texelFetch(uSource, ivec2(gl_FragCoord.xy) * uTarget.z, 0).r; }
)";

// The display area: 15-bit pixels at the internal resolution, 24-bit ones decoded on the
// 1x grid (three bytes per pixel across the halfwords of a line). uDisplay: start x, start
// y, 24-bit flag; uTarget.z the scale. Row 0 of the output is the top line.
const char* kDisplayFragment = R"(#version 330 core
uniform usampler2D uSource;
uniform ivec4 uTarget;
uniform ivec4 uDisplay;
layout(location = 0) out vec4 oColour;
uint halfword(int x, int y) { return texelFetch(uSource, ivec2((x & 1023) * uTarget.z, (y & 511) * uTarget.z), 0).r; }
uint byteAt(int offset, int y) {
    uint h = halfword(offset >> 1, y);
    return (offset & 1) != 0 ? (h >> 8) : (h & 255u);
}
void main() {
    int S = uTarget.z;
    ivec2 o = ivec2(gl_FragCoord.xy);
    if (uDisplay.z == 0) {
        ivec2 s = ivec2((uDisplay.x * S + o.x) % (1024 * S), (uDisplay.y * S + o.y) % (512 * S));
        uint p = texelFetch(uSource, s, 0).r;
        uvec3 c = uvec3(p & 31u, (p >> 5) & 31u, (p >> 10) & 31u);
        c = (c << 3) | (c >> 2);
        oColour = vec4(vec3(c) / 255.0, 0.0);
        return;
    }
    int x = o.x / S, y = uDisplay.y + o.y / S;
    int b = uDisplay.x * 2 + x * 3;
    oColour = vec4(float(byteAt(b, y)) / 255.0, float(byteAt(b + 1, y)) / 255.0, float(byteAt(b + 2, y)) / 255.0, 0.0);
}
)";

GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        gl.DeleteShader(vs);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = log;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

bool buildPrograms(GlPrograms& p, std::string& error) {
    p.primitive = link(kPrimitiveVertex, kPrimitiveFragment, error);
    if (p.primitive) p.scaleUp = link(kRectVertex, kScaleUpFragment, error);
    if (p.scaleUp) p.scaleDown = link(kRectVertex, kScaleDownFragment, error);
    if (p.scaleDown) p.display = link(kRectVertex, kDisplayFragment, error);
    if (p.display) return true;
    deletePrograms(p);
    return false;
}

void deletePrograms(GlPrograms& p) {
    for (GLuint program : {p.primitive, p.scaleUp, p.scaleDown, p.display})
        if (program) gl.DeleteProgram(program);
    p = GlPrograms{};
}

}  // namespace dazo
