#include "plugins/gpu/gpu_state.h"

#include <cstring>

#include "plugins/gpu/draw_backend.h"
#include "plugins/gpu/screen_pic.h"
#include "plugins/gpu/texture.h"
#include "plugins/gpu/transfer.h"

namespace nuvex {

GpuState gpu;

void resetCommandBuffer() { gpu.cmd = CommandBuffer{}; }

void resetGpu() {
    gpu.env = DrawEnv{};
    gpu.display = Display{};
    resetCommandBuffer();
    abandonUpload();
    gpu.upload = Transfer{};
    gpu.download = Transfer{};
    gpu.irq = false;
    invalidateClutCache();
}

void powerOnGpu() {
    // A hardware backend first settles its pending work so none of it lands after the clear.
    drawBackend().vramNeeded(0, 0, kVramWidth, kVramHeight);
    std::memset(gpu.vram, 0, sizeof gpu.vram);
    drawBackend().vramWritten(0, 0, kVramWidth, kVramHeight);
    resetGpu();
    std::memset(gpu.control, 0, sizeof gpu.control);
    gpu.readLatch = 0;
    gpu.oddField = false;
    gpu.frameCount = 0;
    setOverlayPicture(nullptr);
}

}  // namespace nuvex
