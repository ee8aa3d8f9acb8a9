// Linked-list DMA: the runner hands over main RAM and the offset of the first entry.
#pragma once
#include <cstdint>

namespace nuvex {

constexpr uint32_t kMainRamBytes = 2 * 1024 * 1024;

// Feeds every entry's words to GP0 until the end marker (bit 23 of the link). A list that
// links back to an entry already walked, or runs longer than RAM could hold, stops there.
// Returns the number of entries walked.
uint32_t walkDmaChain(const uint32_t* mainRam, uint32_t address);

// The plug-in entry points' DMA transfers: a list, a block of words to GP0 (both counted as
// DMA-fed for the busy bits) and a block read from GPUREAD. Null memory does nothing.
void dmaChainToGpu(const uint32_t* mainRam, uint32_t address);
void dmaBlockToGpu(const uint32_t* memory, int wordCount);
void dmaBlockFromGpu(uint32_t* memory, int wordCount);

}  // namespace nuvex
