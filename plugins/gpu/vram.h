// Video memory access; every coordinate wraps inside the 1024 x 512 halfwords.
#pragma once
#include "plugins/gpu/gpu_state.h"

namespace nuvex {

inline uint16_t& vramAt(int x, int y) {
    return gpu.vram[((y & (kVramHeight - 1)) * kVramWidth) + (x & (kVramWidth - 1))];
}

inline uint16_t* vramRow(int y) { return gpu.vram + (y & (kVramHeight - 1)) * kVramWidth; }

// 24-bit colour word (0xBBGGRR) to a 15-bit pixel, mask bit clear.
inline uint16_t rgb24To15(uint32_t c) {
    return static_cast<uint16_t>(((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10));
}

}  // namespace nuvex
