// The BIOS's C-library routines: copy, fill, compare, random numbers.
#include "runner/hle/hle_internal.h"
#include "runner/shell/run_log.h"

namespace hle {

namespace {

// Guest counts are capped so one call cannot hold the host for long; more than this many
// bytes only wraps the 2 MB of RAM over and over.
constexpr uint32_t kMaxBytes = 0x1000000;

uint32_t capped(uint32_t count, const char* what) {
    if (count <= kMaxBytes) return count;
    runLogPrintf("%08x %s OF %08x BYTES CUT TO %08x\n", cpu.pc, what, count, kMaxBytes);
    return kMaxBytes;
}

uint8_t byteAt(uint32_t address) { return *readHost(address); }

}  // namespace

uint32_t byteCopy() {
    returnToCaller();
    if (reg(a0) == 0) return 12;
    if (static_cast<int32_t>(reg(a2)) <= 0) {
        reg(v0) = reg(a0);
        return 12;
    }
    uint32_t start = reg(a0);
    uint32_t count = capped(reg(a2), "BCOPY");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value;
        memRead8u(reg(a1), &value);
        memWrite8(reg(a0), value);
        ++reg(a0);
        ++reg(a1);
    }
    reg(a2) = 0;
    reg(v0) = start;
    return 8 * count;
}

uint32_t zeroFill() {
    returnToCaller();
    if (reg(a0) == 0) {
        reg(v0) = 0;
        return 12;
    }
    if (static_cast<int32_t>(reg(a1)) <= 0) {
        reg(v0) = 0;
        return 16;
    }
    uint32_t start = reg(a0);
    uint32_t count = capped(reg(a1), "BZERO");
    for (uint32_t i = 0; i < count; ++i) memWrite8(start + i, 0);
    reg(v0) = start;
    reg(a0) = start + reg(a1);
    reg(a1) = 0;
    return 8 * count;
}

uint32_t boundedCompare() {
    returnToCaller();
    reg(v0) = 0;
    if (reg(a0) == 0 || reg(a1) == 0) return 12;
    int32_t limit = static_cast<int32_t>(reg(a2));
    uint32_t count = limit <= 0 ? 0 : capped(static_cast<uint32_t>(limit), "STRNCMP");
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t x = byteAt(reg(a0) + i), y = byteAt(reg(a1) + i);
        if (x != y) {
            reg(v0) = static_cast<uint32_t>(static_cast<int32_t>(x) - static_cast<int32_t>(y));
            break;
        }
    }
    return 12;
}

uint32_t stringCompare() {
    returnToCaller();
    if (reg(a0) == 0 || reg(a1) == 0) {
        if (reg(a0) == reg(a1))
            reg(v0) = 0;
        else
            reg(v0) = reg(a0) == 0 ? 0x0000FFFF : 1;
        return 12;
    }
    reg(v0) = 0;
    // A string longer than main RAM cannot end: stop there as if equal.
    for (uint32_t i = 0; i < kMainRamSize; ++i) {
        int8_t x = static_cast<int8_t>(byteAt(reg(a0) + i)), y = static_cast<int8_t>(byteAt(reg(a1) + i));
        if (x != y) {
            reg(v0) = static_cast<uint32_t>(static_cast<int32_t>(x) - static_cast<int32_t>(y));
            break;
        }
        if (x == 0) break;
    }
    return 12;
}

uint32_t randomNumber() {
    uint32_t seed = ram32(0x9010) * 0x41C64E6D + 0x3039;
    ram32(0x9010) = seed;
    reg(v0) = (seed >> 16) & 0x7FFF;
    reg(v1) = seed;
    reg(at) = 0xA0010000;
    returnToCaller();
    return 22;
}

uint32_t setRandomSeed() {
    ram32(0x9010) = reg(a0);
    reg(at) = 0xA0010000;
    returnToCaller();
    return 12;
}

}  // namespace hle
