// Texel fetch from a texture page: 4-bit and 8-bit palette textures through their palette
// (CLUT), 15-bit direct textures, with the texture window applied to the coordinates.
#pragma once
#include <cstdint>

#include "plugins/gpu/vram.h"

namespace nuvex {

struct TextureContext {
    int baseX = 0, baseY = 0;   // texture page origin in halfwords
    int clutX = 0, clutY = 0;
    int depth = 0;              // 0: 4-bit, 1: 8-bit, 2 and 3: 15-bit
    uint32_t andU = 0xFF, orU = 0, andV = 0xFF, orV = 0;
    const uint16_t* clut = nullptr;  // 256 entries copied, wrapping inside video memory
    uint16_t clutCopy[256];
};

// Sets up the page from texpage bits (E1 layout), the palette word and the current window.
void setupTexture(TextureContext& tex, uint32_t texpage, uint32_t clutWord, uint32_t window);

inline uint16_t sampleTexture(const TextureContext& tex, uint32_t u, uint32_t v) {
    u = ((u & tex.andU) | tex.orU) & 0xFF;
    v = ((v & tex.andV) | tex.orV) & 0xFF;
    const uint16_t* row = vramRow(tex.baseY + static_cast<int>(v));
    switch (tex.depth) {
        case 0: {
            uint16_t w = row[(tex.baseX + static_cast<int>(u >> 2)) & (kVramWidth - 1)];
            return tex.clut[(w >> ((u & 3) * 4)) & 0xF];
        }
        case 1: {
            uint16_t w = row[(tex.baseX + static_cast<int>(u >> 1)) & (kVramWidth - 1)];
            return tex.clut[(w >> ((u & 1) * 8)) & 0xFF];
        }
        default:
            return row[(tex.baseX + static_cast<int>(u)) & (kVramWidth - 1)];
    }
}

}  // namespace nuvex
