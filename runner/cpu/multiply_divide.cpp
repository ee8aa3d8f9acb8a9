// HI/LO instructions. Division by zero gives the console's results rather than a host
// fault, and so does the one signed quotient that does not fit (0x80000000 / -1).
#include "runner/cpu/instruction_handlers.h"

void opMfhi() {
    cpu.gpr[opRd(cpu.code)] = cpu.hi;
    clearR0();
}

void opMthi() { cpu.hi = rsValue(); }

void opMflo() {
    cpu.gpr[opRd(cpu.code)] = cpu.lo;
    clearR0();
}

void opMtlo() { cpu.lo = rsValue(); }

void opMult() {
    int64_t product = static_cast<int64_t>(static_cast<int32_t>(rsValue())) * static_cast<int32_t>(rtValue());
    cpu.lo = static_cast<uint32_t>(product);
    cpu.hi = static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32);
}

void opMultu() {
    uint64_t product = static_cast<uint64_t>(rsValue()) * rtValue();
    cpu.lo = static_cast<uint32_t>(product);
    cpu.hi = static_cast<uint32_t>(product >> 32);
}

void opDiv() {
    int32_t n = static_cast<int32_t>(rsValue());
    int32_t d = static_cast<int32_t>(rtValue());
    if (d == 0) {
        cpu.lo = n >= 0 ? 0xFFFFFFFFu : 1u;
        cpu.hi = static_cast<uint32_t>(n);
    } else if (n == INT32_MIN && d == -1) {
        cpu.lo = 0x80000000u;
        cpu.hi = 0;
    } else {
        cpu.lo = static_cast<uint32_t>(n / d);
        cpu.hi = static_cast<uint32_t>(n % d);
    }
}

void opDivu() {
    uint32_t n = rsValue();
    uint32_t d = rtValue();
    if (d == 0) {
        cpu.lo = 0xFFFFFFFFu;
        cpu.hi = n;
    } else {
        cpu.lo = n / d;
        cpu.hi = n % d;
    }
}
