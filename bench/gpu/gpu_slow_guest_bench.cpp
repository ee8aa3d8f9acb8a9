// The two guest patterns that used to make frames slow, replayed on gpuNuvexSoft: a linked
// GPU list whose headers walk all of RAM (most deliver nothing) and a loop of full video
// memory copies. Prints the time of one list walk and of one copy, and what a frame of each
// (as many as a guest can issue per frame) costs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/gpu/thread_clock.h"
#include "plugins/gpu/dma_chain.h"
#include "plugins/gpu/gp0.h"
#include "plugins/gpu/gp1.h"
#include "plugins/gpu/gpu_state.h"

int main(int argc, char** argv) {
    int repeats = argc > 1 ? std::atoi(argv[1]) : 50;
    if (repeats < 1) repeats = 1;
    using namespace nuvex;
    resetGpu();
    gp1Write(0x00000000);

    // Every word of RAM a header pointing at the next, with a command word now and then, the
    // last pointing back to the first: the walk visits all of RAM once and stops at the loop.
    const uint32_t words = kMainRamBytes / 4;
    std::vector<uint32_t> ram(words);
    uint32_t delivered = 0;
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t next = ((i + 1) % words) * 4;
        ram[i] = next;
    }
    for (uint32_t i = 0; i + 2 < words; i += 4096) {
        ram[i] = (1u << 24) | ((i + 2) * 4);  // one NOP word, then skip a word
        ram[i + 1] = 0x00000000;
        ++delivered;
    }
    walkDmaChain(ram.data(), 0);
    double start = threadSeconds();
    for (int r = 0; r < repeats; ++r) walkDmaChain(ram.data(), 0);
    double walk = (threadSeconds() - start) / repeats;

    // A guest starting the same short list over and over: one entry of one word that links
    // back to itself.
    std::vector<uint32_t> small(words, 0);
    small[0] = (1u << 24) | 0;
    small[1] = 0;
    const int shortWalks = repeats * 1000;
    start = threadSeconds();
    for (int r = 0; r < shortWalks; ++r) walkDmaChain(small.data(), 0);
    double shortWalk = (threadSeconds() - start) / shortWalks;

    // GP0(80) copies of the whole of video memory onto itself shifted by one line.
    const uint32_t copy[4] = {0x80000000, 0x00000000, 0x00010000, 0x02000400};
    for (uint32_t w : copy) gp0Write(w);
    start = threadSeconds();
    for (int r = 0; r < repeats; ++r)
        for (uint32_t w : copy) gp0Write(w);
    double vramCopy = (threadSeconds() - start) / repeats;

    std::printf("gpu_slow_guest_bench: %d repeats\n", repeats);
    std::printf("  linked list over all of RAM (%u headers, %u words delivered): %.3f ms a walk\n", words, delivered,
                walk * 1000.0);
    std::printf("  looping one-entry list: %.3f us a walk (%.0f walks a 60 Hz frame cost %.1f ms)\n",
                shortWalk * 1e6, 50000.0, shortWalk * 50000.0 * 1000.0);
    std::printf("  full video memory copy (1024 x 512): %.3f ms a copy, %.0f MB/s\n", vramCopy * 1000.0,
                1024.0 * 512 * 2 / vramCopy / 1e6);
    return 0;
}
