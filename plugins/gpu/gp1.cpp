#include "plugins/gpu/gp1.h"

#include "plugins/gpu/gpu_state.h"
#include "plugins/gpu/status.h"
#include "plugins/gpu/transfer.h"

namespace nuvex {
namespace {

void gpuInfo(uint32_t index) {
    const DrawEnv& env = gpu.env;
    switch (index & 0xF) {
        case 2: gpu.readLatch = env.texWindow; break;
        case 3: gpu.readLatch = static_cast<uint32_t>(env.areaLeft | (env.areaTop << 10)); break;
        case 4: gpu.readLatch = static_cast<uint32_t>(env.areaRight | (env.areaBottom << 10)); break;
        case 5:
            gpu.readLatch = (static_cast<uint32_t>(env.offsetX) & 0x7FF) |
                            ((static_cast<uint32_t>(env.offsetY) & 0x7FF) << 11);
            break;
        case 7: gpu.readLatch = 2; break;  // GPU version
        case 8: gpu.readLatch = 0; break;
        default: break;                    // the previous value stays
    }
}

}  // namespace

void gp1Write(uint32_t word) {
    uint32_t op = (word >> 24) & 0x3F;
    gpu.control[word >> 24] = word;
    Display& d = gpu.display;
    switch (op) {
        case 0x00: {
            uint32_t keep = gpu.control[word >> 24];
            resetGpu();
            stopDrawing();
            for (uint32_t& c : gpu.control) c = 0;
            gpu.control[word >> 24] = keep;
            break;
        }
        case 0x01:
            resetCommandBuffer();
            abandonUpload();
            break;
        case 0x02: gpu.irq = false; break;
        case 0x03: d.enabled = !(word & 1); break;
        case 0x04: d.dmaDirection = word & 3; break;
        case 0x05:
            d.startX = static_cast<int>(word & 0x3FF);
            d.startY = static_cast<int>((word >> 10) & 0x1FF);
            break;
        case 0x06:
            d.rangeX1 = static_cast<int>(word & 0xFFF);
            d.rangeX2 = static_cast<int>((word >> 12) & 0xFFF);
            break;
        case 0x07:
            d.rangeY1 = static_cast<int>(word & 0x3FF);
            d.rangeY2 = static_cast<int>((word >> 10) & 0x3FF);
            break;
        case 0x08: d.mode = word & 0xFF; break;
        case 0x09: d.textureDisableAllowed = word & 1; break;
        default:
            if (op >= 0x10 && op <= 0x1F) gpuInfo(word & 0xFFFFFF);
            break;
    }
}

int displayWidth() {
    uint32_t mode = gpu.display.mode;
    if (mode & 0x40) return 368;
    static const int kWidths[4] = {256, 320, 512, 640};
    return kWidths[mode & 3];
}

int displayHeight() {
    const Display& d = gpu.display;
    bool doubled = (d.mode & 0x04) && (d.mode & 0x20);
    // Lines between the vertical display range's ends, within what the video standard shows.
    int maxLines = (d.mode & 0x08) ? 288 : 240;
    int lines = d.rangeY2 - d.rangeY1;
    if (lines < 16 || lines > maxLines) lines = (d.mode & 0x08) ? 256 : 240;
    return doubled ? lines * 2 : lines;
}

bool displayIs24Bit() { return gpu.display.mode & 0x10; }
bool displayIsPal() { return gpu.display.mode & 0x08; }

}  // namespace nuvex
