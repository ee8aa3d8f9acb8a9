// The seven DMA channels.
#pragma once
#include <cstdint>

// A 32-bit store to channel n's CHCR (0x1F801088 + 16n).
void dmaStoreChcr(uint32_t channel, uint32_t value);
// 32-bit store to DICR (0x1F8010F4) and 16-bit store to its upper half (0x1F8010F6).
void dmaStoreDicr(uint32_t value);
void dmaStoreDicrHigh(uint32_t value);
void raiseDmaInterrupt(uint32_t channelBit);
