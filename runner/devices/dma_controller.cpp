#include "runner/devices/dma_controller.h"

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/hle/device_seams.h"

uint32_t internalMdecPatch = 0;
uint32_t mdecIrqQuirk = 0;
uint32_t mdecIrqDeferred = 0;

void dmaStoreChcr(uint32_t channel, uint32_t value) {
    if (channel > 6) return;
    uint32_t& chcr = ioReg32(kDmaChcr + 16 * channel);
    bool enabled = (ioReg32(kDmaDpcr) >> (3 + 4 * channel)) & 1;
    if (!enabled || !(value & 0x01000000)) {
        chcr = value & ~0x01000000u;
        return;
    }
    DmaChannelHandlers[channel](value);
}

void dmaStoreDicr(uint32_t value) { ioReg32(kDmaDicr) = value & 0x00FFFFFF; }

void dmaStoreDicrHigh(uint32_t value) { ioReg16(kDmaDicr + 2) = value & 0x00FF; }

void raiseDmaInterrupt(uint32_t channelBit) {
    uint32_t& status = ioReg32(kIrqStatus);
    uint32_t& dicr = ioReg32(kDmaDicr);
    uint32_t mask = ioReg32(kIrqMask);

    if (mdecIrqQuirk && channelBit == 2 && (status & 0x37F)) return;
    if (!(dicr & (channelBit << 16))) return;
    if (channelBit == 2 && (mask & kIrqDma) && !mdecIrqQuirk && !internalMdecPatch) {
        // The decoder's output completes a little later than the store that starts it;
        // the interrupt dispatcher delivers it.
        mdecIrqDeferred = 1;
        timing.irqDeadline = cycleCount() + 350;
        return;
    }
    status |= kIrqDma;
    dicr |= 0x80000000u | (channelBit << 24);
    if (!(mask & kIrqDma)) return;
    if (channelBit == 2 || channelBit == 4) timing.irqDeadline = cycleCount() + 350;
    // MDEC-output and GPU completing together: report only the MDEC one.
    if ((dicr >> 24) == 0x86) dicr &= ~0x04000000u;
    timing.irqPending = 1;
}

bool takeDeferredMdecIrq() {
    bool deferred = mdecIrqDeferred != 0;
    mdecIrqDeferred = 0;
    return deferred;
}
