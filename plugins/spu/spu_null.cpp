#include "spu/spu_null.h"

#include <cstdio>
#include <cstring>

#include "tavu_plugin.h"

using namespace tavu::spu;

namespace {

// Register offsets from 0x1F801C00.
constexpr uint32_t kTransferAddress = 0x1A6;  // in units of 8 bytes
constexpr uint32_t kTransferFifo = 0x1A8;
constexpr uint32_t kControl = 0x1AA;
constexpr uint32_t kStatus = 0x1AE;

struct SpuState {
    uint16_t registers[kRegisterCount];
    uint8_t ram[kRamSize];
    uint32_t transfer;  // byte address of the next DMA or data-port halfword
};

// Kept across SPUshutdown/SPUinit: the runner cycles the plug-in around its quit question and
// the machine must find its samples where it left them.
SpuState state;
static_assert(kFreezeTransferOffset + 4 <= TAVU_SPU_FREEZE_SIZE, "sound state must fit the freeze block");

uint32_t registerIndex(uint32_t address) { return (address & 0x1FE) >> 1; }

void writeRam(uint16_t value) {
    state.ram[state.transfer] = static_cast<uint8_t>(value);
    state.ram[state.transfer + 1] = static_cast<uint8_t>(value >> 8);
    state.transfer = (state.transfer + 2) & (kRamSize - 1);
}

uint16_t readRam() {
    uint16_t value = static_cast<uint16_t>(state.ram[state.transfer] | (state.ram[state.transfer + 1] << 8));
    state.transfer = (state.transfer + 2) & (kRamSize - 1);
    return value;
}

// The status register follows the control register at once: mode bits 0-5 mirrored, bit 7
// the DMA request (control bit 5), bits 8 and 9 the write and read requests of the transfer
// mode in control bits 4-5; never busy.
uint16_t status() {
    uint16_t control = state.registers[kControl >> 1];
    uint16_t value = control & 0x3F;
    if (control & 0x20) value |= 0x80;
    uint16_t mode = (control >> 4) & 3;
    if (mode == 2) value |= 0x100;
    if (mode == 3) value |= 0x200;
    return value;
}

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

const uint8_t* tavu::spu::soundRam() { return state.ram; }

extern "C" {

TAVU_EXPORT uint32_t PSEgetLibType(void) { return TAVU_LT_SPU; }
TAVU_EXPORT const char* PSEgetLibName(void) { return "spuNull silent sound"; }
TAVU_EXPORT uint32_t PSEgetLibVersion(void) { return (1u << 16) | (1u << 8) | 0u; }

TAVU_EXPORT long SPUinit(void) { return 0; }
TAVU_EXPORT long SPUshutdown(void) { return 0; }
TAVU_EXPORT long SPUopen(TavuHostWindow* window) {
    (void)window;
    return 0;
}
TAVU_EXPORT long SPUclose(void) { return 0; }

TAVU_EXPORT void SPUwriteRegister(uint32_t address, uint16_t value) {
    uint32_t offset = address & 0x1FE;
    if (offset == kStatus) return;  // read-only
    state.registers[registerIndex(address)] = value;
    if (offset == kTransferAddress) state.transfer = (static_cast<uint32_t>(value) * 8) & (kRamSize - 1);
    else if (offset == kTransferFifo) writeRam(value);
}

TAVU_EXPORT uint16_t SPUreadRegister(uint32_t address) {
    if ((address & 0x1FE) == kStatus) return status();
    return state.registers[registerIndex(address)];
}

TAVU_EXPORT void SPUwriteDMA(uint16_t value) { writeRam(value); }
TAVU_EXPORT uint16_t SPUreadDMA(void) { return readRam(); }

TAVU_EXPORT void SPUwriteDMAMem(uint16_t* memory, int halfwordCount) {
    if (!memory) return;
    for (int i = 0; i < halfwordCount; ++i) writeRam(memory[i]);
}

TAVU_EXPORT void SPUreadDMAMem(uint16_t* memory, int halfwordCount) {
    if (!memory) return;
    for (int i = 0; i < halfwordCount; ++i) memory[i] = readRam();
}

TAVU_EXPORT void SPUplayADPCMchannel(XaSoundBlock* block) { (void)block; }

// Mode 1 stores, mode 0 restores; a block that is not ours (wrong version or size) is refused.
TAVU_EXPORT long SPUfreeze(uint32_t mode, void* blockIn) {
    auto* block = static_cast<uint8_t*>(blockIn);
    if (!block) return 0;
    if (mode == 1) {
        std::memset(block, 0, TAVU_SPU_FREEZE_SIZE);
        put32(block, kFreezeVersion);
        put32(block + kFreezeSizeOffset, TAVU_SPU_FREEZE_SIZE);
        std::memcpy(block + kFreezeRegistersOffset, state.registers, sizeof state.registers);
        std::memcpy(block + kFreezeRamOffset, state.ram, kRamSize);
        put32(block + kFreezeTransferOffset, state.transfer);
        return 1;
    }
    if (mode == 0) {
        if (get32(block) != kFreezeVersion || get32(block + kFreezeSizeOffset) != TAVU_SPU_FREEZE_SIZE) {
            std::fprintf(stderr, "spuNull: sound state in the saved state is not ours, sound RAM kept\n");
            return 0;
        }
        std::memcpy(state.registers, block + kFreezeRegistersOffset, sizeof state.registers);
        std::memcpy(state.ram, block + kFreezeRamOffset, kRamSize);
        state.transfer = get32(block + kFreezeTransferOffset) & (kRamSize - 2);
        return 1;
    }
    return 0;
}

TAVU_EXPORT long SPUconfigure(void) {
    std::printf("spuNull: silent sound plug-in, nothing to set up\n");
    std::fflush(stdout);
    return 0;
}

TAVU_EXPORT void SPUabout(void) { std::printf("spuNull 1.0: silent sound\n"); }
TAVU_EXPORT long SPUtest(void) { return 0; }

}  // extern "C"
