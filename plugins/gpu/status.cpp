#include "plugins/gpu/status.h"

#include "plugins/gpu/gpu_state.h"
#include "plugins/gpu/transfer.h"

namespace nuvex {

uint32_t readStatus() {
    const DrawEnv& env = gpu.env;
    const Display& d = gpu.display;
    uint32_t s = env.drawMode & 0x7FF;
    if (env.setMask) s |= 1u << 11;
    if (env.checkMask) s |= 1u << 12;
    bool interlaced = d.mode & 0x20;
    if (!interlaced || gpu.oddField) s |= 1u << 13;
    if (d.mode & 0x80) s |= 1u << 14;
    if (env.drawMode & 0x800) s |= 1u << 15;
    if (d.mode & 0x40) s |= 1u << 16;
    s |= (d.mode & 3) << 17;
    if (d.mode & 0x04) s |= 1u << 19;
    if (d.mode & 0x08) s |= 1u << 20;
    if (d.mode & 0x10) s |= 1u << 21;
    if (interlaced) s |= 1u << 22;
    if (!d.enabled) s |= 1u << 23;
    if (gpu.irq) s |= 1u << 24;
    // Drawing is instant: the command FIFO is always ready, the DMA block port too.
    const bool readyCommand = true;
    const bool readyRead = gpu.download.active;
    const bool readyDma = true;
    if (readyCommand) s |= 1u << 26;
    if (readyRead) s |= 1u << 27;
    if (readyDma) s |= 1u << 28;
    s |= (d.dmaDirection & 3) << 29;
    switch (d.dmaDirection & 3) {
        case 1: s |= 1u << 25; break;
        case 2: if (readyDma) s |= 1u << 25; break;
        case 3: if (readyRead) s |= 1u << 25; break;
        default: break;
    }
    if (gpu.oddField) s |= 1u << 31;
    return s;
}

uint32_t readData() { return downloadWord(); }

void advanceField() {
    gpu.oddField = !gpu.oddField;
    ++gpu.frameCount;
}

}  // namespace nuvex
