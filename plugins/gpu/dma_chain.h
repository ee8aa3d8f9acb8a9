// Linked-list DMA: the runner hands over main RAM and the offset of the first entry.
#pragma once
#include <cstdint>

namespace nuvex {

constexpr uint32_t kMainRamBytes = 2 * 1024 * 1024;

// Feeds every entry's words to GP0 until the end marker (bit 23 of the link). A list that
// links back to an entry already walked, or runs longer than RAM could hold, stops there.
// Returns the number of entries walked.
uint32_t walkDmaChain(const uint32_t* mainRam, uint32_t address);

}  // namespace nuvex
