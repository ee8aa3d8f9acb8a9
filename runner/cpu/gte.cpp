// Geometry coprocessor registers, the six transfer instructions and command dispatch.
#include "runner/cpu/gte.h"

#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/cpu/cpu_state.h"
#include "runner/cpu/gte_commands.h"

GteState gte;

namespace {

inline int32_t lowHalf(uint32_t w) { return static_cast<int16_t>(w); }

inline uint32_t leadingSignBits(uint32_t v) {
    const uint32_t x = (v & 0x80000000u) ? ~v : v;
    return x == 0 ? 32 : static_cast<uint32_t>(__builtin_clz(x));
}

inline uint32_t transferAddress() {
    return (cpu.gpr[opRs(cpu.code)] + opImmSigned(cpu.code)) & ~3u;
}

}  // namespace

void gteReadFixup(uint32_t index) {
    switch (index) {
        case kGteOrgb: {
            const uint32_t ir1 = static_cast<uint32_t>(lowHalf(gte.r[9]));
            const uint32_t ir2 = static_cast<uint32_t>(lowHalf(gte.r[10]));
            const uint32_t ir3 = static_cast<uint32_t>(lowHalf(gte.r[11]));
            gte.r[kGteOrgb] = ((ir1 & 0xF80) >> 7) | ((ir2 & 0xF80) >> 2) | ((ir3 & 0xF80) << 3);
            break;
        }
        case kGteLzcr:
            gte.r[kGteLzcr] = leadingSignBits(gte.r[kGteLzcs]);
            break;
        case kGteFlag:
            if (gte.r[kGteFlag] & 0x7F87E000u) gte.r[kGteFlag] |= 0x80000000u;
            else gte.r[kGteFlag] &= 0x80000000u;
            break;
        default:
            break;
    }
}

void gteWriteFixup(uint32_t index) {
    if (index == kGteIrgb) {
        const uint32_t v = gte.r[kGteIrgb];
        gte.r[9] = (v & 0x1F) * 16;
        gte.r[10] = ((v >> 5) & 0x1F) * 16;
        gte.r[11] = ((v >> 10) & 0x1F) * 16;
    }
}

GteFunction gteLookup(uint32_t commandWord) {
    commandWord &= 0x1FFFFFF;
    const GteListEntry* entry =
        (commandWord & 0x0FF00000) == 0x00400000 ? GteMatrixVectorList : GteGeneralList;
    for (; entry->commandWord != 0; ++entry)
        if (entry->commandWord == commandWord) return entry->run;
    return nullptr;
}

void gteCommand(uint32_t commandWord) {
    commandWord &= 0x1FFFFFF;
    if (GteFunction run = gteLookup(commandWord)) run(&gte, commandWord);
}

void interpretCop2() {
    const uint32_t rt = opRt(cpu.code);
    const uint32_t rd = opRd(cpu.code);
    switch (opRs(cpu.code)) {
        case 0x00:  // MFC2
            gteReadFixup(rd);
            cpu.gpr[rt] = gte.r[rd];
            cpu.gpr[0] = 0;
            break;
        case 0x02:  // CFC2
            gteReadFixup(32 + rd);
            cpu.gpr[rt] = gte.r[32 + rd];
            cpu.gpr[0] = 0;
            break;
        case 0x04:  // MTC2
            gte.r[rd] = cpu.gpr[rt];
            gteWriteFixup(rd);
            break;
        case 0x06:  // CTC2
            gte.r[32 + rd] = cpu.gpr[rt];
            gteWriteFixup(32 + rd);
            break;
        default:
            gteCommand(cpu.code);
            break;
    }
}

void interpretLwc2() {
    const uint32_t address = transferAddress();
    const uint32_t rt = opRt(cpu.code);
    const uint8_t* page = ReadPageTable[address >> 16];
    uint32_t word = 0;
    if (page) std::memcpy(&word, page + (address & 0xFFFF), 4);
    gte.r[rt] = word;
    gteWriteFixup(rt);
}

void interpretSwc2() {
    const uint32_t address = transferAddress();
    const uint32_t rt = opRt(cpu.code);
    gteReadFixup(rt);
    uint8_t* page = WritePageTable[address >> 16];
    if (page) std::memcpy(page + (address & 0xFFFF), &gte.r[rt], 4);
}
