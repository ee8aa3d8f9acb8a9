/*
 * Decodes the word stream written to GP0. gp0Write hands words to an active upload first;
 * otherwise it gathers them in gpu.cmd until gp0CommandLength's count is reached, then copies them
 * out, resets the buffer and runs execute. A length of 0 marks a poly-line, whose words go one at
 * a time to polyLineWord until its end marker. execute dispatches on the op's top three bits to
 * fills, polygons, lines, rectangles, VRAM copies, transfers or environment words; each drawing
 * goes through drawBackend and adds an estimate of its drawing time.
 */
#include "plugins/gpu/gp0.h"

#include <algorithm>
#include <cstdlib>

#include "plugins/gpu/draw_backend.h"
#include "plugins/gpu/gpu_state.h"
#include "plugins/gpu/primitives.h"
#include "plugins/gpu/status.h"
#include "plugins/gpu/transfer.h"

namespace nuvex {
namespace {

// Both 0x5 nibbles, in bits 12-15 and 28-31, must be set, so 0x55555555 ends a list as well as
// 0x50005000.
bool isPolyLineEnd(uint32_t word) { return (word & 0xF000F000u) == 0x50005000u; }

// Position is two 11-bit signed fields, x low and y high, each moved by the drawing offset; colour
// keeps red in the low byte.
Vertex decodeVertex(uint32_t xy, uint32_t colour) {
    Vertex v;
    v.x = signExtend(xy & 0x7FF, 11) + gpu.env.offsetX;
    v.y = signExtend((xy >> 16) & 0x7FF, 11) + gpu.env.offsetY;
    v.r = static_cast<int>(colour & 0xFF);
    v.g = static_cast<int>((colour >> 8) & 0xFF);
    v.b = static_cast<int>((colour >> 16) & 0xFF);
    return v;
}

bool texturesDisabled() { return gpu.display.textureDisableAllowed && (gpu.env.drawMode & 0x800); }

// Layout: command word with the first colour, then per vertex an optional colour (shaded, after
// the first vertex), the position and an optional texture word; op 0x3C, a shaded textured quad,
// reads 1 + 4 + 4 + 3 = 12 words, the same count gp0CommandLength gives.
void drawPolygon(const uint32_t* w, uint32_t op) {
    const bool gouraud = op & 0x10, quad = op & 0x08, textured = op & 0x04;
    const int count = quad ? 4 : 3;
    Vertex v[4];
    uint32_t clutWord = 0, texpage = gpu.env.drawMode;
    int i = 1;
    uint32_t colour = w[0] & 0xFFFFFF;
    for (int n = 0; n < count; ++n) {
        if (gouraud && n > 0) colour = w[i++] & 0xFFFFFF;
        v[n] = decodeVertex(w[i++], colour);
        if (textured) {
            uint32_t uv = w[i++];
            v[n].u = static_cast<int>(uv & 0xFF);
            v[n].v = static_cast<int>((uv >> 8) & 0xFF);
            if (n == 0) clutWord = uv >> 16;
            if (n == 1) texpage = uv >> 16;
        }
    }
    DrawStyle style;
    TextureContext tex;
    if (textured) {
        // A textured polygon's page word also becomes the current drawing mode.
        uint32_t mode = gpu.env.drawMode;
        // Only the page word's bits 0-8 replace the mode's, plus bit 11 when GP1(09) allowed
        // texture disabling; envWords[1] follows so a saved state carries the new mode.
        mode = (mode & ~0x9FFu) | (texpage & (gpu.display.textureDisableAllowed ? 0x9FF : 0x1FF));
        gpu.env.drawMode = mode;
        gpu.env.envWords[1] = 0xE1000000u | mode;
        if (!texturesDisabled()) {
            setupTexture(tex, texpage, clutWord, gpu.env.texWindow);
            style.textured = true;
            style.tex = &tex;
            style.raw = op & 0x01;
        }
    }
    style.gouraud = gouraud;
    style.semi = op & 0x02;
    // For an untextured polygon texpage is still the current drawing mode, so the
    // semi-transparency mode comes from there.
    style.semiMode = static_cast<int>((texpage >> 5) & 3);
    style.dither = gpu.env.drawMode & 0x200;
    DrawBackend& backend = drawBackend();
    backend.triangle(v[0], v[1], v[2], style);
    // A quad is split into triangles (0,1,2) and (1,2,3), which share the 1-2 edge.
    if (quad) backend.triangle(v[1], v[2], v[3], style);
    // Half the absolute cross product; (0,0), (10,0), (0,10) gives twice = 100 and an area of 50.
    auto area = [](const Vertex& a, const Vertex& b, const Vertex& c) {
        int64_t twice = int64_t(b.x - a.x) * (c.y - a.y) - int64_t(c.x - a.x) * (b.y - a.y);
        return static_cast<uint32_t>((twice < 0 ? -twice : twice) / 2);
    };
    uint32_t pixels = area(v[0], v[1], v[2]) + (quad ? area(v[1], v[2], v[3]) : 0);
    // The estimate is capped at 1024 x 512 pixels and doubled for textured drawing.
    addDrawingTime(std::min<uint32_t>(pixels, 1024 * 512) * (style.textured ? 2 : 1));
}

DrawStyle lineStyle(uint32_t op) {
    DrawStyle style;
    style.gouraud = op & 0x10;
    style.semi = op & 0x02;
    style.semiMode = static_cast<int>((gpu.env.drawMode >> 5) & 3);
    style.dither = gpu.env.drawMode & 0x200;
    return style;
}

void drawSingleLine(const uint32_t* w, uint32_t op) {
    const bool gouraud = op & 0x10;
    Vertex a = decodeVertex(w[1], w[0]);
    // A shaded line carries the second colour at w[2] and its position at w[3].
    Vertex b = gouraud ? decodeVertex(w[3], w[2]) : decodeVertex(w[2], w[0]);
    drawBackend().line(a, b, lineStyle(op));
    // Time is the longer axis plus one: (0,0) to (5,3) costs 6.
    addDrawingTime(static_cast<uint32_t>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1));
}

// Layout: colour word, position, optional texture word, then a size word only when the size code
// is 0; codes 1-3 give 1, 8 and 16 pixel squares. Op 0x64 is textured with code 0, so w[2] is the
// texture word and w[3] the size.
void drawRect(const uint32_t* w, uint32_t op) {
    static const int kSizes[4] = {0, 1, 8, 16};
    const bool textured = op & 0x04;
    int i = 2;
    uint32_t uv = textured ? w[i++] : 0;
    int sizeCode = static_cast<int>((op >> 3) & 3);
    int width = kSizes[sizeCode], height = kSizes[sizeCode];
    if (sizeCode == 0) {
        width = static_cast<int>(w[i] & 0x3FF);
        height = static_cast<int>((w[i] >> 16) & 0x1FF);
    }
    Vertex pos = decodeVertex(w[1], 0);
    DrawStyle style;
    TextureContext tex;
    uint32_t mode = gpu.env.drawMode;
    if (textured && !texturesDisabled()) {
        setupTexture(tex, mode, uv >> 16, gpu.env.texWindow);
        style.textured = true;
        style.tex = &tex;
        style.raw = op & 0x01;
    }
    style.semi = op & 0x02;
    style.semiMode = static_cast<int>((mode >> 5) & 3);
    // Flipping comes from bits 12 and 13 of the drawing mode, not from the command.
    drawBackend().rectangle(pos.x, pos.y, width, height, static_cast<int>(uv & 0xFF), static_cast<int>((uv >> 8) & 0xFF),
                  w[0] & 0xFFFFFF, style, mode & 0x1000, mode & 0x2000);
    addDrawingTime(static_cast<uint32_t>(width * height) * (style.textured ? 2 : 1));
}

void execute(const uint32_t* w) {
    uint32_t op = w[0] >> 24;
    switch (op >> 5) {
        case 0:
            if (op == 0x02) {
                drawBackend().fill(w[0] & 0xFFFFFF, w[1], w[2]);
                // A fill of 64 x 32 adds (64 * 32) / 2 = 1024.
                addDrawingTime(((w[2] & 0x3FF) * ((w[2] >> 16) & 0x1FF)) / 2);
            }
            else if (op == 0x01) invalidateClutCache();
            else if (op == 0x1F) gpu.irq = true;
            return;
        case 1: drawPolygon(w, op); return;
        case 2: drawSingleLine(w, op); return;
        case 3: drawRect(w, op); return;
        case 4:
            drawBackend().copy(w[1], w[2], w[3]);
            // Copy sizes count plus one per axis and double for reading and writing.
            addDrawingTime(((w[3] & 0x3FF) + 1) * (((w[3] >> 16) & 0x1FF) + 1) * 2);
            return;
        case 5: beginUpload(w[1], w[2]); return;
        case 6: beginDownload(w[1], w[2]); return;
        default: applyEnvironment(w[0]); return;
    }
}

// Poly-line words after the command word: vertices (shaded: colour, vertex pairs after the
// first) until the end marker.
void polyLineWord(uint32_t word) {
    CommandBuffer& c = gpu.cmd;
    uint32_t op = c.words[0] >> 24;
    const bool gouraud = op & 0x10;
    // The marker is only tested after the first vertex has been taken, so the word right after the
    // command word is always a vertex.
    if (c.count >= 2 && isPolyLineEnd(word)) {
        resetCommandBuffer();
        return;
    }
    // After this count stays 2; lineVertex and lineColor hold the end point of the previous
    // segment.
    if (c.count == 1) {  // first vertex
        c.lineVertex = word;
        c.lineColor = c.words[0] & 0xFFFFFF;
        c.count = 2;
        return;
    }
    // A shaded poly-line sends a colour word before each further vertex; it is held in
    // pendingColor until that vertex arrives.
    if (gouraud && !c.lineHaveColor) {
        c.pendingColor = word & 0xFFFFFF;
        c.lineHaveColor = true;
        return;
    }
    uint32_t colour = gouraud ? c.pendingColor : c.lineColor;
    Vertex a = decodeVertex(c.lineVertex, c.lineColor);
    Vertex b = decodeVertex(word, colour);
    drawBackend().line(a, b, lineStyle(op));
    addDrawingTime(static_cast<uint32_t>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1));
    c.lineVertex = word;
    c.lineColor = colour;
    c.lineHaveColor = false;
    ++c.lineSegments;
}

}  // namespace

int gp0CommandLength(uint32_t op) {
    op &= 0xFF;
    switch (op >> 5) {
        case 0: return op == 0x02 ? 3 : 1;
        case 1: {
            int vertices = (op & 0x08) ? 4 : 3;
            int perVertex = 1 + ((op & 0x04) ? 1 : 0);
            return 1 + vertices * perVertex + ((op & 0x10) ? vertices - 1 : 0);
        }
        case 2:
            // Bit 0x08 in the line group marks a poly-line.
            if (op & 0x08) return 0;
            return (op & 0x10) ? 4 : 3;
        case 3: return 2 + ((op & 0x04) ? 1 : 0) + (((op >> 3) & 3) == 0 ? 1 : 0);
        case 4: return 4;
        case 5: case 6: return 3;
        default: return 1;
    }
}

// Only E1-E6 reach envWords, the slots freezeGpu saves and replays; other ops return before
// storing.
void applyEnvironment(uint32_t word) {
    DrawEnv& env = gpu.env;
    uint32_t op = word >> 24;
    switch (op) {
        case 0xE1:
            // The texture-disable bit only takes when GP1(09) allowed it.
            env.drawMode = word & (gpu.display.textureDisableAllowed ? 0x3FFF : 0x37FF);
            break;
        case 0xE2: env.texWindow = word & 0xFFFFF; break;
        case 0xE3:
            env.areaLeft = static_cast<int>(word & 0x3FF);
            env.areaTop = static_cast<int>((word >> 10) & 0x1FF);
            break;
        case 0xE4:
            env.areaRight = static_cast<int>(word & 0x3FF);
            env.areaBottom = static_cast<int>((word >> 10) & 0x1FF);
            break;
        case 0xE5:
            env.offsetX = signExtend(word & 0x7FF, 11);
            // X offset is bits 0-10, Y offset bits 11-21.
            env.offsetY = signExtend((word >> 11) & 0x7FF, 11);
            break;
        case 0xE6:
            env.setMask = word & 1;
            env.checkMask = word & 2;
            break;
        default: return;  // E0, E7-FF do nothing
    }
    env.envWords[op - 0xE0] = word;
}

void gp0Write(uint32_t word) {
    // Pixel data of an upload is never decoded as commands, whatever its top byte holds.
    if (gpu.upload.active) {
        uploadWord(word);
        return;
    }
    noteCommandWord();
    CommandBuffer& c = gpu.cmd;
    if (c.polyLine) {
        polyLineWord(word);
        return;
    }
    if (c.count == 0) {
        int length = gp0CommandLength(word >> 24);
        if (length == 0) {
            c.words[0] = word;
            c.count = 1;
            c.polyLine = true;
            c.lineHaveColor = false;
            c.lineSegments = 0;
            return;
        }
        // Single-word commands run at once and leave the buffer untouched.
        if (length == 1) {
            execute(&word);
            return;
        }
        c.needed = length;
    }
    c.words[c.count++] = word;
    if (c.count >= c.needed) {
        // Copying out and resetting before execute leaves the buffer empty while the command runs,
        // so the next word starts a new command; 16 slots cover the longest command, 12 words.
        uint32_t words[16];
        for (int i = 0; i < c.count; ++i) words[i] = c.words[i];
        resetCommandBuffer();
        execute(words);
    }
}

}  // namespace nuvex
