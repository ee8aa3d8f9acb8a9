// A machine with a synthetic kernel in RAM: the kernel data words the routines read, placed
// at their offsets by each test, and the kernel traps planted.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/cpu/cpu_state.h"
#include "runner/cpu/interpreter.h"
#include "runner/hle/hle_kernel.h"
#include "runner/hle/hle_routines.h"
#include "runner/shell/headless_platform.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"
#include "runner/shell/runner_window.h"
#include "support/machine_fixture.h"
#include "support/test_paths.h"

namespace {

enum : int { AT = 1, V0 = 2, V1 = 3, A0 = 4, A1 = 5, A2 = 6, A3 = 7, T0 = 8, T1 = 9, S0 = 16, S1 = 17,
             S3 = 19, S4 = 20, S6 = 22, T8 = 24, K0 = 26, GP = 28, SP = 29, FP = 30, RA = 31 };

class HleMachine : public MachineFixture {
protected:
    void SetUp() override {
        enterMachine("hle_");
        memoryCardsOn = 0;
        config.cdLetter = 'D';
        mapMemory();
        resetHleState();
        installKernelTraps();
        // Thread control block at 0x6100 (register area at 0x6108), found through 0x0108.
        ramWord(0x0108) = 0x80006000;
        ramWord(0x6000) = 0x80006100;
    }
    void TearDown() override {
        leaveMachine();
        memoryCardsOn = 0;
    }

    static constexpr uint32_t kArea = 0x80006108;

    // Executes the word at address through the interpreter's 0x3B handler, as the run loop
    // does (the loop's +4 included); returns the cycle units it added.
    uint32_t runAt(uint32_t address) {
        uint32_t before = cycleCount();
        cpu.pc = address;
        cpu.code = fetchWord(address);
        EXPECT_EQ(cpu.code >> 26, 0x3Bu) << std::hex << address;
        InterpreterTable[cpu.code >> 26]();
        cpu.pc += 4;
        return cycleCount() - before;
    }

    void putString(uint32_t address, const std::string& text) {
        for (size_t i = 0; i <= text.size(); ++i) MainRam[(address + i) & 0x1FFFFF] = i < text.size() ? text[i] : 0;
    }
};

}  // namespace
