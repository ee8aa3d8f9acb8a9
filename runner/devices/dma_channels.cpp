// The channel handlers: MDEC, GPU, CD-ROM, SPU, PIO and the ordering-table clear.
#include <algorithm>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/cpu/cpu_state.h"
#include "runner/devices/cdrom_handlers.h"
#include "runner/devices/dma_controller.h"
#include "runner/devices/mdec.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/plugin_host.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"

namespace {

uint32_t& madrOf(uint32_t channel) { return ioReg32(kDmaMadr + 16 * channel); }
uint32_t& bcrOf(uint32_t channel) { return ioReg32(kDmaBcr + 16 * channel); }
uint32_t& chcrOf(uint32_t channel) { return ioReg32(kDmaChcr + 16 * channel); }

// Block sizes come straight from guest registers: a transfer never runs past the end of
// main RAM, whatever the block count says.
uint32_t wordsInRam(uint32_t ramOffset, uint64_t words, const char* device) {
    uint64_t room = (kMainRamSize - ramOffset) / 4;
    if (words <= room) return static_cast<uint32_t>(words);
    runLogPrintf("%08x [%08x] %s DMA CUT AT THE END OF RAM (%08x %08llx)\n", cpu.pc, timing.lineCount, device,
                 ramOffset, static_cast<unsigned long long>(words));
    return static_cast<uint32_t>(room);
}

void mdecInChannel(uint32_t value) {
    chcrOf(0) = value & ~0x01000000u;
    if (value & 0x01000000) raiseDmaInterrupt(1);
    mdecInputTransfer(madrOf(0), bcrOf(0), value);
    if (cdEventLine != 0xFFFFFFFF) cdEventLine += 3;
}

void mdecOutChannel(uint32_t value) {
    chcrOf(1) = value & ~0x01000000u;
    if (value & 0x01000000) raiseDmaInterrupt(2);
    mdecOutputTransfer(madrOf(1), bcrOf(1), value);
}

void gpuChannel(uint32_t value) {
    chcrOf(2) = value & ~0x01000000u;
    uint32_t madr = madrOf(2);
    uint32_t bcr = bcrOf(2);
    // Whole words only: the low two address bits select nothing on the bus.
    uint32_t address = madr & 0x1FFFFC;
    uint64_t blockWords = static_cast<uint64_t>(bcr & 0xFFFF) * (bcr >> 16);
    switch (value) {
        case 0x01000401:
            gpuPlugin.GPUdmaChain(reinterpret_cast<uint32_t*>(MainRam), madr & 0x1FFFFF);
            break;
        case 0x01000201: {
            uint32_t words = wordsInRam(address, blockWords, "GPU");
            uint32_t* source = reinterpret_cast<uint32_t*>(MainRam + address);
            if (gpuBlockWrite && gpuPlugin.GPUwriteDataMem) {
                if (words) gpuPlugin.GPUwriteDataMem(source, static_cast<int>(words));
            } else {
                for (uint32_t i = 0; i < words; ++i) gpuPlugin.GPUwriteData(source[i]);
            }
            break;
        }
        case 0x01000200: {
            uint32_t words = wordsInRam(address, blockWords, "GPU");
            uint32_t* dest = reinterpret_cast<uint32_t*>(MainRam + address);
            for (uint32_t i = 0; i < words; ++i) dest[i] = gpuPlugin.GPUreadData();
            break;
        }
        default:
            return;
    }
    raiseDmaInterrupt(4);
}

void cdChannel(uint32_t value) {
    chcrOf(3) = value & ~0x01000000u;
    if ((value & 0x11000000) != 0x11000000) return;
    raiseDmaInterrupt(8);
    cdHandlers.dmaRead(madrOf(3), bcrOf(3), value);
}

void spuChannel(uint32_t value) {
    if (config.adpcm && (value == 0x01000201 || value == 0x01000200)) {
        uint32_t madr = madrOf(4);
        uint32_t bcr = bcrOf(4);
        if (madr & 0x5F800003) {
            runLogPrintf("BAD SPU\n");
        } else {
            uint32_t address = madr & 0x1FFFFF;
            uint32_t words = wordsInRam(address, static_cast<uint64_t>(bcr >> 16) * (bcr & 0xFFFF), "SPU");
            uint16_t* halves = reinterpret_cast<uint16_t*>(MainRam + address);
            if (value == 0x01000201) {
                if (spuPlugin.SPUwriteDMAMem) {
                    if (words) spuPlugin.SPUwriteDMAMem(halves, static_cast<int>(words * 2));
                } else {
                    for (uint32_t i = 0; i < words * 2; ++i) spuPlugin.SPUwriteDMA(halves[i]);
                }
            } else {
                if (spuPlugin.SPUreadDMAMem) {
                    if (words) spuPlugin.SPUreadDMAMem(halves, static_cast<int>(words * 2));
                } else {
                    for (uint32_t i = 0; i < words * 2; ++i) halves[i] = spuPlugin.SPUreadDMA();
                }
            }
        }
    }
    chcrOf(4) = value & ~0x01000000u;
    raiseDmaInterrupt(0x10);
}

void pioChannel(uint32_t value) {
    chcrOf(5) = value & ~0x01000000u;
    raiseDmaInterrupt(0x20);
    runLogPrintf("%08x [%08x] PIO DMA CONTROL <== %08x\n", cpu.pc, timing.lineCount, value);
}

void otcChannel(uint32_t value) {
    chcrOf(6) = value & ~0x01000000u;
    if ((value & 0x11000002) != 0x11000002) return;
    raiseDmaInterrupt(0x40);
    clearOrderingTable(madrOf(6), bcrOf(6));
}

}  // namespace

DmaChannelHandler DmaChannelHandlers[7] = {mdecInChannel, mdecOutChannel, gpuChannel, cdChannel,
                                           spuChannel,    pioChannel,     otcChannel};

void clearOrderingTable(uint32_t baseAddress, uint32_t entryCount) {
    if (baseAddress & 0x5F800000) {
        runLogPrintf("OT TO BE CLEAREAD COULDN'T BE LOCATED IN MAIN RAM. (%08x)\n", baseAddress);
        stopEmulation("EMULATION ERROR: OT TO BE CLEAREAD COULDN'T BE LOCATED IN MAIN RAM.");
    }
    // An empty table has nothing to clear.
    if (entryCount == 0) return;
    uint32_t first = (baseAddress & 0x1FFFFF) / 4;
    uint32_t last = first - entryCount + 1;
    if (last > 0x7FFFF) stopEmulation("EMULATION ERROR: BAD OT.");
    uint32_t* ram = reinterpret_cast<uint32_t*>(MainRam);
    for (uint32_t k = last + 1; k <= first; ++k) ram[k] = k * 4 - 4;
    ram[last] = 0x00FFFFFF;
}
