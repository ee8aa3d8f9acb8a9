#include <filesystem>
#include <random>

#include "hle_fixture.h"

namespace {

using RoutinesOnGarbage = HleMachine;

// Every routine on random registers and a random kernel: the host must neither crash nor
// hang, and the CPU must be left somewhere.
TEST_F(RoutinesOnGarbage, NoRoutineFaultsTheHost) {
    std::filesystem::create_directories(folder + "/mems");
    setenv("TAVU_CD_FOLDER", (folder + "/disc").c_str(), 1);
    std::mt19937 random(1234);
    auto value = [&](bool counts) -> uint32_t {
        switch (random() % 4) {
            case 0: return counts ? random() & 0xFFF : random();
            case 1: return 0x80000000 | (random() & 0x1FFFFF);
            case 2: return random() & 0xFF;
            default: return 0;
        }
    };
    for (int round = 0; round < 40; ++round) {
        for (uint32_t i = 0; i < 0x10000; i += 4) ramWord(i) = value(false);
        installKernelTraps();
        // Some names the card and loader routines will look at.
        std::string name = "bu00:";
        for (int k = 0; k < 12; ++k) name += static_cast<char>(1 + random() % 255);
        putString(0x80040000, random() % 2 ? name : "cdrom:\\..\\" + name);
        for (uint32_t index = 0; index < kHleRoutineCount; ++index) {
            if (index == 19) continue;  // a whole machine reset: covered by the boot tests
            for (int r = 1; r < 32; ++r) cpu.gpr[r] = value(index == 1 || index == 13 || index == 20);
            if (random() % 2) cpu.gpr[A0] = 0x80040000;
            for (int c = 0; c < 32; ++c) cpu.cop0[c] = random();
            ioReg32(kIrqStatus) = random();
            ioReg32(kIrqMask) = random();
            memoryCardsOn = random() % 2;
            cpu.pc = 0x80001000;
            try {
                HleRoutineTable[index]();
            } catch (const ProcessExit&) {
                setPlatform(&headless);
                runLogOpen();
            }
            EXPECT_EQ(cpu.gpr[0], 0u);
        }
    }
    unsetenv("TAVU_CD_FOLDER");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename() == "mems" || entry.path().filename() == "log.txt") << entry.path();
}

}  // namespace
