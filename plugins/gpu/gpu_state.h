// The whole state of the graphics processor: video memory, the drawing environment set
// through GP0, the display set through GP1, and the command and transfer progress.
#pragma once
#include <cstdint>

namespace nuvex {

constexpr int kVramWidth = 1024;
constexpr int kVramHeight = 512;

// Drawing environment (GP0 E1-E6 and the texture bits of textured polygons).
struct DrawEnv {
    uint32_t drawMode = 0;       // E1 bits 0-13
    uint32_t texWindow = 0;      // E2 bits 0-19
    int areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
    int offsetX = 0, offsetY = 0;
    bool setMask = false;
    bool checkMask = false;
    uint32_t envWords[7] = {};   // last E0-E6 words as written (for GPU info reads and freeze)
};

// Display settings from GP1.
struct Display {
    bool enabled = false;
    uint32_t dmaDirection = 0;
    int startX = 0, startY = 0;
    int rangeX1 = 0x200, rangeX2 = 0xC00;
    int rangeY1 = 0x10, rangeY2 = 0x100;
    uint32_t mode = 0;           // GP1(08) bits 0-7
    bool textureDisableAllowed = false;
};

// A rectangle of video memory being written by the CPU or read back by it.
struct Transfer {
    bool active = false;
    int x = 0, y = 0, width = 0, height = 0;
    int col = 0, row = 0;
    uint32_t remainingWords = 0;
};

// GP0 command being gathered.
struct CommandBuffer {
    uint32_t words[16] = {};     // the longest fixed-size command has 12 words
    int count = 0;
    int needed = 0;
    bool polyLine = false;       // gathering a poly-line until its end marker
    uint32_t lineColor = 0;      // poly-line: colour of the last vertex
    uint32_t lineVertex = 0;     // poly-line: last vertex
    bool lineHaveColor = false;  // shaded poly-line: a colour word came before the next vertex
    uint32_t pendingColor = 0;
    int lineSegments = 0;
};

struct GpuState {
    uint16_t vram[kVramWidth * kVramHeight];
    DrawEnv env;
    Display display;
    CommandBuffer cmd;
    Transfer upload;             // CPU to video memory
    Transfer download;           // video memory to CPU
    uint32_t readLatch = 0;      // last value of GPUREAD
    bool irq = false;
    bool oddField = false;       // toggles every frame
    uint32_t control[256] = {};  // last value written with each GP1 command
    uint32_t frameCount = 0;
};

extern GpuState gpu;

// Power-on / GP1(00) reset of everything but video memory.
void resetGpu();
// GPUinit: cleared video memory (through the drawing backend), reset state, no overlay.
void powerOnGpu();
void resetCommandBuffer();

// Sign-extends the low `bits` bits of v.
inline int signExtend(uint32_t v, int bits) {
    int shift = 32 - bits;
    return static_cast<int>(v << shift) >> shift;
}

}  // namespace nuvex
