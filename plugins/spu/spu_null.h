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
