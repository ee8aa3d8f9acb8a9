// The standard controller's four byte registers.
#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/devices/cdrom_handlers.h"
#include "runner/devices/cdrom_state.h"

namespace {

constexpr uint32_t kStatusReg = 0x1800;
constexpr uint32_t kResponseReg = 0x1801;
constexpr uint32_t kParameterReg = 0x1802;

// Status bit 5 and the response latch follow the answer waiting to be read.
void refreshResponseLatch() {
    if (cdState.responseReady && cdState.responseCount) {
        ioReg8(kStatusReg) |= 0x20;
        ioReg8(kResponseReg) = cdState.response[cdState.responseIndex & 7];
    } else {
        ioReg8(kStatusReg) &= ~0x20;
        ioReg8(kResponseReg) = 0;
    }
}

void clearParameters() {
    cdState.parameterCount = 0;
    cdState.parameterCount2 = 0;
}

}  // namespace

uint8_t cdRead0() {
    refreshResponseLatch();
    uint8_t& status = ioReg8(kStatusReg);
    status = static_cast<uint8_t>((status & ~0x40) | (cdState.dataReady ? 0x40 : 0) | 0x18);
    return status;
}

void cdWrite0(uint8_t value) {
    refreshResponseLatch();
    uint8_t& status = ioReg8(kStatusReg);
    status = static_cast<uint8_t>((status | value) & 0xFC);
    if (value == 0) {
        cdState.responseReady = 0;
        clearParameters();
    } else if (value & 1) {
        cdState.responseReady = 1;
        if (value == 1) cdState.ackState = 1;
    }
}

uint8_t cdRead1() {
    refreshResponseLatch();
    if (cdState.responseReady) {
        ++cdState.responseIndex;
        if (cdState.responseIndex >= cdState.responseCount) cdState.responseReady = 0;
    }
    return ioReg8(kResponseReg);
}

void cdWrite1(uint8_t value) { cdExecuteCommand(value); }

uint8_t cdRead2() { return 0; }

void cdWrite2(uint8_t value) {
    ioReg8(kParameterReg) = value;
    if (cdState.ackState == 2 && value == 7) {
        clearParameters();
        cdState.responseReady = 0;
        cdState.interruptType = 0;
        cdState.ackState = 0;
        return;
    }
    cdState.ackState = 0;
    cdState.parameters[cdState.parameterCount & 7] = value;
    if (cdState.parameterCount < 7) ++cdState.parameterCount;
    if (cdState.parameterCount2 < 7) ++cdState.parameterCount2;
}

uint8_t cdRead3() { return cdState.interruptType; }

void cdWrite3(uint8_t value) {
    if (value == 0x20 && !(ioReg8(kParameterReg) & 1) && cdState.snapshotValid) {
        // The program takes its last command back: restore the controller as it was.
        const CdCommandSnapshot& snap = cdState.commandSnapshot;
        static_cast<CdCommandFields&>(cdState) = snap.fields;
        cdEventLine = snap.eventLine;
        if (snap.cdIrqBit)
            ioReg32(kIrqStatus) |= kIrqCdrom;
        else
            ioReg32(kIrqStatus) &= ~kIrqCdrom;
        cdState.snapshotValid = 0;
    }
    cdState.ackState = (value == 7 && cdState.ackState == 1) ? 2 : 0;
    if (cdState.responseReady && value == 7) {
        cdState.responseCount = 0;
        cdState.interruptType = 0;
    }
}
