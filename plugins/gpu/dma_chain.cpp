#include "plugins/gpu/dma_chain.h"

#include <vector>

#include "plugins/gpu/gp0.h"

namespace nuvex {

uint32_t walkDmaChain(const uint32_t* mainRam, uint32_t address) {
    if (!mainRam) return 0;
    constexpr uint32_t kWords = kMainRamBytes / 4;
    std::vector<uint8_t> visited(kWords / 8, 0);
    uint32_t entries = 0;
    uint32_t index = (address & (kMainRamBytes - 1)) >> 2;
    for (uint32_t guard = 0; guard < kWords; ++guard) {
        if (visited[index >> 3] & (1u << (index & 7))) break;  // looped back
        visited[index >> 3] |= static_cast<uint8_t>(1u << (index & 7));
        ++entries;
        uint32_t header = mainRam[index];
        uint32_t count = header >> 24;
        for (uint32_t i = 1; i <= count; ++i) gp0Write(mainRam[(index + i) & (kWords - 1)]);
        uint32_t next = header & 0xFFFFFF;
        if (next & 0x800000) break;  // end marker
        index = (next & (kMainRamBytes - 1)) >> 2;
    }
    return entries;
}

}  // namespace nuvex
