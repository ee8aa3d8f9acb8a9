#include "plugins/gpu/texture.h"

#include "plugins/gpu/draw_backend.h"

namespace nuvex {

ClutCache clutCache;

void setupTexture(TextureContext& tex, uint32_t texpage, uint32_t clutWord, uint32_t window) {
    tex.baseX = static_cast<int>(texpage & 0xF) * 64;
    tex.baseY = static_cast<int>((texpage >> 4) & 1) * 256;
    tex.depth = static_cast<int>((texpage >> 7) & 3);
    tex.clutX = static_cast<int>(clutWord & 0x3F) * 16;
    tex.clutY = static_cast<int>((clutWord >> 6) & 0x1FF);
    uint32_t maskX = window & 0x1F, maskY = (window >> 5) & 0x1F;
    uint32_t offX = (window >> 10) & 0x1F, offY = (window >> 15) & 0x1F;
    tex.andU = ~(maskX * 8) & 0xFF;
    tex.orU = (offX & maskX) * 8;
    tex.andV = ~(maskY * 8) & 0xFF;
    tex.orV = (offY & maskY) * 8;
    if (tex.depth < 2) {
        int entries = tex.depth == 0 ? 16 : 256;
        ClutCache& c = clutCache;
        if (!c.valid || c.x != tex.clutX || c.y != tex.clutY || c.entries < entries) {
            // A palette running off the right edge continues at the left of the same line.
            drawBackend().vramNeeded(tex.clutX, tex.clutY, entries, 1);
            const uint16_t* row = vramRow(tex.clutY);
            for (int i = 0; i < entries; ++i) c.data[i] = row[(tex.clutX + i) & (kVramWidth - 1)];
            c.valid = true;
            c.x = tex.clutX;
            c.y = tex.clutY;
            c.entries = entries;
        }
        tex.clut = c.data;
    }
}

}  // namespace nuvex
