// spuNull: a silent sound plug-in that still behaves like memory. Register writes read back,
// sound RAM keeps what DMA and the data port put in, so programs that upload samples and check
// them, or wait on the status register, carry on as with a real sound chip.
#pragma once

#include <cstdint>

namespace tavu::spu {

constexpr uint32_t kRamSize = 512 * 1024;
constexpr uint32_t kRegisterBase = 0x1F801C00;
constexpr uint32_t kRegisterCount = 0x100;  // halfwords 0x1F801C00-0x1F801DFF

// Freeze block layout (574,288 bytes in all; the rest is zero).
constexpr uint32_t kFreezeVersion = 1;
constexpr uint32_t kFreezeSizeOffset = 4;       // u32: 574,288
constexpr uint32_t kFreezeRegistersOffset = 8;  // 256 halfwords
constexpr uint32_t kFreezeRamOffset = kFreezeRegistersOffset + kRegisterCount * 2;
constexpr uint32_t kFreezeTransferOffset = kFreezeRamOffset + kRamSize;  // u32 byte address

// The sound RAM, for tests.
const uint8_t* soundRam();

}  // namespace tavu::spu

#include "tavu_plugin.h"

extern "C" {
uint32_t PSEgetLibType(void);
const char* PSEgetLibName(void);
uint32_t PSEgetLibVersion(void);
long SPUinit(void);
long SPUshutdown(void);
long SPUopen(TavuHostWindow* window);
long SPUclose(void);
void SPUwriteRegister(uint32_t address, uint16_t value);
uint16_t SPUreadRegister(uint32_t address);
void SPUwriteDMA(uint16_t value);
uint16_t SPUreadDMA(void);
void SPUwriteDMAMem(uint16_t* memory, int halfwordCount);
void SPUreadDMAMem(uint16_t* memory, int halfwordCount);
void SPUplayADPCMchannel(XaSoundBlock* block);
long SPUfreeze(uint32_t mode, void* block);
long SPUconfigure(void);
void SPUabout(void);
long SPUtest(void);
}
