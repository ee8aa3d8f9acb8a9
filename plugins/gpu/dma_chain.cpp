#include "plugins/gpu/dma_chain.h"

#include <cstring>
#include <memory>

#include "plugins/gpu/gp0.h"
#include "plugins/gpu/status.h"

namespace nuvex {
namespace {

constexpr uint32_t kWords = kMainRamBytes / 4;

// Entries walked in the current walk carry its number, so starting a walk clears nothing (but
// once every 255 walks) and a walk costs only the entries and words it goes through.
struct WalkMarks {
    std::unique_ptr<uint8_t[]> walkOf{new uint8_t[kWords]()};
    uint8_t current = 0;
    uint8_t begin() {
        if (++current == 0) {
            std::memset(walkOf.get(), 0, kWords);
            current = 1;
        }
        return current;
    }
};

WalkMarks marks;

}  // namespace

uint32_t walkDmaChain(const uint32_t* mainRam, uint32_t address) {
    if (!mainRam) return 0;
    const uint8_t walk = marks.begin();
    uint8_t* walkOf = marks.walkOf.get();
    uint32_t entries = 0;
    uint32_t index = (address & (kMainRamBytes - 1)) >> 2;
    for (uint32_t guard = 0; guard < kWords; ++guard) {
        if (walkOf[index] == walk) break;  // looped back
        walkOf[index] = walk;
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

void dmaChainToGpu(const uint32_t* mainRam, uint32_t address) {
    setFeedingByDma(true);
    walkDmaChain(mainRam, address);
    setFeedingByDma(false);
}

void dmaBlockToGpu(const uint32_t* memory, int wordCount) {
    if (!memory) return;
    setFeedingByDma(true);
    for (int i = 0; i < wordCount; ++i) gp0Write(memory[i]);
    setFeedingByDma(false);
}

void dmaBlockFromGpu(uint32_t* memory, int wordCount) {
    if (!memory) return;
    for (int i = 0; i < wordCount; ++i) memory[i] = readData();
}

}  // namespace nuvex
