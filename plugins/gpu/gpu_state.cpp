#include "plugins/gpu/gpu_state.h"

namespace nuvex {

GpuState gpu;

void resetCommandBuffer() { gpu.cmd = CommandBuffer{}; }

void resetGpu() {
    gpu.env = DrawEnv{};
    gpu.display = Display{};
    resetCommandBuffer();
    gpu.upload = Transfer{};
    gpu.download = Transfer{};
    gpu.irq = false;
}

}  // namespace nuvex
