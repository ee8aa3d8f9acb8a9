#include "plugins/gpu/freeze.h"

#include <cstring>

#include "plugins/gpu/draw_backend.h"
#include "plugins/gpu/gp0.h"
#include "plugins/gpu/gp1.h"
#include "plugins/gpu/gpu_state.h"
#include "plugins/gpu/status.h"

namespace nuvex {

static_assert(sizeof(GpuFreeze) == TAVU_GPU_FREEZE_SIZE, "freeze block layout");

bool freezeGpu(uint32_t mode, GpuFreeze* block) {
    if (!block) return false;
    if (mode == 1) {
        block->version = 1;
        block->status = readStatus();
        std::memcpy(block->control, gpu.control, sizeof block->control);
        for (int i = 1; i <= 6; ++i)
            if (gpu.env.envWords[i]) block->control[0xE0 + i] = gpu.env.envWords[i];
        drawBackend().vramNeeded(0, 0, kVramWidth, kVramHeight);
        std::memcpy(block->vram, gpu.vram, sizeof block->vram);
        return true;
    }
    if (mode != 0 || block->version != 1) return false;
    drawBackend().vramNeeded(0, 0, kVramWidth, kVramHeight);
    std::memcpy(gpu.vram, block->vram, sizeof block->vram);
    drawBackend().vramWritten(0, 0, kVramWidth, kVramHeight);
    resetGpu();
    uint32_t control[256];
    std::memcpy(control, block->control, sizeof control);
    // Replay the display settings, then the drawing environment.
    static const uint8_t kReplay[] = {0x09, 0x08, 0x05, 0x06, 0x07, 0x04, 0x03, 0x02};
    for (uint8_t c : kReplay)
        if ((control[c] >> 24) == c) gp1Write(control[c]);
    std::memcpy(gpu.control, control, sizeof control);
    for (int i = 1; i <= 6; ++i) {
        uint32_t w = control[0xE0 + i];
        if ((w >> 24) == 0xE0u + i) applyEnvironment(w);
        gpu.control[0xE0 + i] = 0;
    }
    // Bits the control words cannot carry come from the status word.
    gpu.irq = block->status & (1u << 24);
    gpu.display.enabled = !(block->status & (1u << 23));
    gpu.display.dmaDirection = (block->status >> 29) & 3;
    // Interlaced, bit 13 is the field; bit 31 is the field only in 480-line mode (otherwise the
    // scan line's parity), so it serves for states of progressive modes.
    gpu.oddField = (block->status & (1u << 22)) ? (block->status & (1u << 13)) != 0 : (block->status & (1u << 31)) != 0;
    return true;
}

}  // namespace nuvex
