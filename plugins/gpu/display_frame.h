// The picture the television would show: the display area of video memory in its mode
// (15-bit or 24-bit), as 0x00RRGGBB pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvex {

struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// Black while the display is disabled.
void buildDisplayFrame(Frame& frame);

inline uint32_t pixel15ToRgb(uint16_t p) {
    uint32_t r = p & 0x1F, g = (p >> 5) & 0x1F, b = (p >> 10) & 0x1F;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

}  // namespace nuvex
