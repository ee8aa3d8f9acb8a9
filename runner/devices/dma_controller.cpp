// Placeholder until the DMA controller lands: stores only.
#include "runner/devices/dma_controller.h"

#include "runner/bus/memory_map.h"

void dmaStoreChcr(uint32_t channel, uint32_t value) { ioReg32(0x1088 + 16 * channel) = value & ~0x01000000u; }
void dmaStoreDicr(uint32_t value) { ioReg32(0x10F4) = value & 0x00FFFFFF; }
void dmaStoreDicrHigh(uint32_t value) { ioReg16(0x10F6) = value & 0x00FF; }
void raiseDmaInterrupt(uint32_t) {}
