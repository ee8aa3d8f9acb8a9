#include "plugins/gpu/transfer.h"

#include "plugins/gpu/draw_backend.h"
#include "plugins/gpu/vram.h"

#include <cstring>

namespace nuvex {
namespace {

// Copy rectangles: position in halfwords, sizes 1-1024 by 1-512 (0 stands for the maximum).
void decodeRect(uint32_t position, uint32_t size, Transfer& t) {
    t.x = static_cast<int>(position & 0x3FF);
    t.y = static_cast<int>((position >> 16) & 0x1FF);
    t.width = static_cast<int>(((size & 0xFFFF) - 1) & 0x3FF) + 1;
    t.height = static_cast<int>(((size >> 16) - 1) & 0x1FF) + 1;
    t.col = 0;
    t.row = 0;
    uint32_t pixels = static_cast<uint32_t>(t.width) * static_cast<uint32_t>(t.height);
    t.remainingWords = (pixels + 1) / 2;
    t.active = true;
}

inline void storePixel(int x, int y, uint16_t value) {
    uint16_t& dst = vramAt(x, y);
    if (gpu.env.checkMask && (dst & 0x8000)) return;
    dst = static_cast<uint16_t>(value | (gpu.env.setMask ? 0x8000 : 0));
}

}  // namespace

void fillRectangle(uint32_t colour, uint32_t position, uint32_t size) {
    // Fill ignores the drawing area and the mask; x and width go in steps of 16.
    int x = static_cast<int>(position & 0x3F0);
    int y = static_cast<int>((position >> 16) & 0x1FF);
    int w = static_cast<int>(((size & 0x3FF) + 0xF) & ~0xFu);
    int h = static_cast<int>((size >> 16) & 0x1FF);
    uint16_t pixel = rgb24To15(colour);
    for (int row = 0; row < h; ++row) {
        uint16_t* line = vramRow(y + row);
        for (int col = 0; col < w; ++col) line[(x + col) & (kVramWidth - 1)] = pixel;
    }
}

void copyVramToVram(uint32_t source, uint32_t destination, uint32_t size) {
    Transfer src, dst;
    decodeRect(source, size, src);
    decodeRect(destination, size, dst);
    const bool plain = !gpu.env.checkMask && !gpu.env.setMask;
    const bool inRow = src.x + src.width <= kVramWidth && dst.x + dst.width <= kVramWidth;
    uint16_t line[kVramWidth];
    // Row by row from the top, each source row read whole before its target row is written.
    for (int row = 0; row < src.height; ++row) {
        const uint16_t* from = vramRow(src.y + row);
        if (plain && inRow) {
            std::memmove(vramRow(dst.y + row) + dst.x, from + src.x, static_cast<size_t>(src.width) * 2);
            continue;
        }
        for (int col = 0; col < src.width; ++col) line[col] = from[(src.x + col) & (kVramWidth - 1)];
        for (int col = 0; col < src.width; ++col) storePixel(dst.x + col, dst.y + row, line[col]);
    }
}

void beginUpload(uint32_t position, uint32_t size) {
    Transfer& t = gpu.upload;
    decodeRect(position, size, t);
    // The words land in gpu.vram; pixels the copy skips (mask) or never reaches keep theirs.
    drawBackend().vramNeeded(t.x, t.y, t.width, t.height);
    drawBackend().vramWritten(t.x, t.y, t.width, t.height);
}

void abandonUpload() {
    Transfer& t = gpu.upload;
    if (t.active) drawBackend().vramWritten(t.x, t.y, t.width, t.height);
    t.active = false;
}

void uploadWord(uint32_t word) {
    Transfer& t = gpu.upload;
    if (!t.active) return;
    for (int half = 0; half < 2; ++half) {
        if (t.row >= t.height) break;
        storePixel(t.x + t.col, t.y + t.row, static_cast<uint16_t>(word >> (half * 16)));
        if (++t.col >= t.width) {
            t.col = 0;
            ++t.row;
        }
    }
    if (--t.remainingWords == 0 || t.row >= t.height) {
        t.active = false;
        drawBackend().vramWritten(t.x, t.y, t.width, t.height);
    }
}

void beginDownload(uint32_t position, uint32_t size) { decodeRect(position, size, gpu.download); }

uint32_t downloadWord() {
    Transfer& t = gpu.download;
    if (!t.active) return gpu.readLatch;
    uint32_t word = 0;
    for (int half = 0; half < 2; ++half) {
        if (t.row >= t.height) break;
        drawBackend().vramNeeded(t.x + t.col, t.y + t.row, 1, 1);
        word |= static_cast<uint32_t>(vramAt(t.x + t.col, t.y + t.row)) << (half * 16);
        if (++t.col >= t.width) {
            t.col = 0;
            ++t.row;
        }
    }
    if (--t.remainingWords == 0 || t.row >= t.height) t.active = false;
    gpu.readLatch = word;
    return word;
}

}  // namespace nuvex
