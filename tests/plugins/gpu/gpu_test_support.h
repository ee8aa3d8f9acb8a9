// Shared helpers of the GPU plug-in tests: a fresh GPU with a full drawing area, word
// feeding and pixel reading.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "plugins/gpu/gpu_state.h"
#include "tavu_plugin.h"

extern "C" {
long GPUinit(void);
void GPUwriteData(uint32_t value);
void GPUwriteStatus(uint32_t value);
uint32_t GPUreadStatus(void);
uint32_t GPUreadData(void);
void GPUwriteDataMem(uint32_t* memory, int wordCount);
void GPUreadDataMem(uint32_t* memory, int wordCount);
long GPUdmaChain(uint32_t* mainRam, uint32_t address);
void GPUupdateLace(void);
long GPUfreeze(uint32_t mode, GpuFreeze* block);
void GPUgetScreenPic(uint8_t* picture);
void GPUshowScreenPic(const uint8_t* picture);
long GPUopen(TavuHostWindow* window);
long GPUclose(void);
}

namespace gputest {

// Each word goes through the data port in the order given, so a command word must come first and
// its parameters after it.
inline void gp0(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) GPUwriteData(w);
}

// The GP1(00) reset comes after init, then the drawing area is set to top-left (0, 0) and
// bottom-right (1023, 511) with a zero offset. That lets every test draw anywhere in video memory.
inline void freshGpu() {
    GPUinit();
    GPUwriteStatus(0x00000000);
    gp0({0xE3000000, 0xE4000000 | (511u << 10) | 1023u, 0xE5000000});
}

// Reads video memory directly as 1024 x 512 halfwords. The masks wrap both coordinates, so
// px(1024, 512) reads the same pixel as px(0, 0).
inline uint16_t px(int x, int y) { return nuvex::gpu.vram[(y & 511) * 1024 + (x & 1023)]; }
inline void setPx(int x, int y, uint16_t v) { nuvex::gpu.vram[(y & 511) * 1024 + (x & 1023)] = v; }

// Each coordinate is cut to 16 bits, so negative values become two's complement; for example
// xy(-3, 2) is 0x0002FFFD.
inline uint32_t xy(int x, int y) { return (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF); }
// Channels are 5 bits each with red lowest, so rgb15(3, 0, 0) is 3.
inline uint16_t rgb15(int r, int g, int b) { return static_cast<uint16_t>(r | (g << 5) | (b << 10)); }

// Number of pixels in the rectangle differing from `background`.
inline int countDrawn(int x0, int y0, int x1, int y1, uint16_t background = 0) {
    int n = 0;
    // Both corners are inclusive, and reads go through px, so a rectangle past an edge wraps.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += px(x, y) != background;
    return n;
}

}  // namespace gputest
