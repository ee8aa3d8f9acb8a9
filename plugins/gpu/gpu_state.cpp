#include "plugins/gpu/gpu_state.h"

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

}  // namespace nuvex
