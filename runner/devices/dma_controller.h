// The seven DMA channels.
#pragma once
#include <cstdint>

// A 32-bit store to channel n's CHCR (0x1F801088 + 16n).
void dmaStoreChcr(uint32_t channel, uint32_t value);
// 32-bit store to DICR (0x1F8010F4) and 16-bit store to its upper half (0x1F8010F6).
void dmaStoreDicr(uint32_t value);
void dmaStoreDicrHigh(uint32_t value);
void raiseDmaInterrupt(uint32_t channelBit);

// Register offsets inside IoRegisters.
constexpr uint32_t kDmaMadr = 0x1080;
constexpr uint32_t kDmaBcr = 0x1084;
constexpr uint32_t kDmaChcr = 0x1088;
constexpr uint32_t kDmaDpcr = 0x10F0;
constexpr uint32_t kDmaDicr = 0x10F4;

// One handler per channel, taking the value written to its CHCR.
using DmaChannelHandler = void (*)(uint32_t value);
extern DmaChannelHandler DmaChannelHandlers[7];

// Fills the empty ordering table ending at baseAddress, entryCount entries downwards.
void clearOrderingTable(uint32_t baseAddress, uint32_t entryCount);

// Per-game MDEC-output interrupt flags, set by the executable loader's patch table.
extern uint32_t internalMdecPatch;
extern uint32_t mdecIrqQuirk;
// The MDEC-output completion held back for the interrupt dispatcher; saved with the machine.
extern uint32_t mdecIrqDeferred;
