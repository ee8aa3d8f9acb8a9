#include "runner/cpu/cop0.h"

#include "runner/cpu/instruction_handlers.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/run_log.h"

void pushKuIeStack() {
    uint32_t& sr = cpu.cop0[kCop0Status];
    sr = (sr & ~0x3Fu) | ((sr << 2) & 0x3Fu);
}

void opCop0() {
    uint32_t op = opRs(cpu.code);
    switch (op) {
        case 0x00:  // MFC0
            cpu.gpr[opRt(cpu.code)] = cpu.cop0[opRd(cpu.code)];
            clearR0();
            return;
        case 0x04:  // MTC0; the change takes effect at the next interrupt test
            cpu.cop0[opRd(cpu.code)] = rtValue();
            cpu.cop0[0] &= 0x1F;
            cpu.cop0[6] &= 0x1F;
            return;
        case 0x10: {  // every operation of this form is RFE
            uint32_t& sr = cpu.cop0[kCop0Status];
            sr = (sr & ~0x0Fu) | ((sr >> 2) & 0x0Fu);
            return;
        }
        default:
            runLogPrintf("rPC %08x   COP 0 command %02x  NO RECONOCIDO\n\n", cpu.pc, op);
            stopEmulation("EMULATION ERROR: Unknown COP0 Instruction.\n");
    }
}

void syscallEntry() {
    pushKuIeStack();
    cpu.cop0[kCop0Cause] = 0x20;
    cpu.cop0[kCop0Epc] = cpu.pc;
    cpu.pc = 0x7C;  // the run loop's +4 lands on 0x80
}

void opBreak() {}

void enterInterpreterInterrupt() {
    cpu.cop0[kCop0Cause] = 0x400;
    pushKuIeStack();
    cpu.cop0[kCop0Epc] = cpu.pc;
    cpu.pc = 0x00000C80;
}
