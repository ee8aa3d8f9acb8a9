#include "hle_fixture.h"

namespace {

using TrapContract = HleMachine;

TEST_F(TrapContract, KernelTrapSitesHoldTrapWords) {
    EXPECT_EQ(ramWord(0xA0), 0xEC000002u);
    EXPECT_EQ(ramWord(0xB0), 0xEC000003u);
    EXPECT_EQ(ramWord(0xC0), 0xEC000004u);
    EXPECT_EQ(ramWord(0x0C80), 0xEC000020u);
    EXPECT_EQ(ramWord(0x61C4), 0xEC000011u);
}

TEST_F(TrapContract, GroupCallsJumpThroughTheirTablesAndScaleT1) {
    struct Case {
        uint32_t vector, table;
    };
    for (Case c : {Case{0xA0, 0x0200}, Case{0xB0, 0x0874}, Case{0xC0, 0x0674}}) {
        ramWord(c.table + 4 * 0x3F) = 0x80001234 + c.vector;
        cpu.gpr[T1] = 0x3F;
        uint32_t cycles = runAt(0x80000000 + c.vector);
        EXPECT_EQ(cpu.pc, 0x80001234 + c.vector);
        EXPECT_EQ(cpu.gpr[T0], 0x80001234 + c.vector);
        EXPECT_EQ(cpu.gpr[T1], 0x3Fu * 4);
        EXPECT_EQ(cycles, 24u);
    }
}

TEST_F(TrapContract, RoutineZeroWaitsOnItsTrap) {
    ramWord(0x10000) = kHleTrapWord;
    EXPECT_EQ(runAt(0x80010000), 0u);
    EXPECT_EQ(cpu.pc, 0x80010000u);
}

TEST_F(TrapContract, ContinuesExactlyWhereTheRoutineSaysAndKeepsR0Zero) {
    HleRoutine saved = HleRoutineTable[5];
    HleRoutineTable[5] = [] {
        cpu.gpr[0] = 0x1234;
        cpu.pc = 0x80010000;
        return 7u;
    };
    ramWord(0x20000) = kHleTrapWord + 5;
    uint32_t lineBefore = timing.lineCycles;
    EXPECT_EQ(runAt(0x80020000), 7u);
    HleRoutineTable[5] = saved;
    EXPECT_EQ(cpu.pc, 0x80010000u);
    EXPECT_EQ(cpu.gpr[0], 0u);
    EXPECT_EQ(timing.lineCycles - lineBefore, 7u);
}

TEST_F(TrapContract, ReplacedStackInstructionFallsThrough) {
    cpu.gpr[SP] = 0x801FFF00;
    EXPECT_EQ(runAt(0x80001D8C), 8u);
    EXPECT_EQ(cpu.gpr[SP], 0x801FFED0u);
    EXPECT_EQ(cpu.pc, 0x1D90u);
}

TEST_F(TrapContract, RomRoutinesTouchDevicesThroughTheMemoryMap) {
    installRomTraps();
    EXPECT_EQ(runAt(0xBFC00000), 24u);
    EXPECT_EQ(ioReg32(0x1010), 0x0013243Fu);
    EXPECT_EQ(ioReg32(0x1060), 0x00000B88u);
    EXPECT_EQ(cpu.pc, 0xBFC00150u);

    for (uint32_t i = 0; i < 0x8BF0; i += 4)
        *reinterpret_cast<uint32_t*>(BiosRom + 0x10000 + i) = 0xA5000000 + i;
    EXPECT_EQ(runAt(0xBFC00420), 12u);
    EXPECT_EQ(ramWord(0x500), 0xA5000000u);
    EXPECT_EQ(ramWord(0x500 + 0x8BEC), 0xA5008BECu);
    EXPECT_EQ(ramWord(0x500 + 0x8BF0), 0u);
    EXPECT_EQ(cpu.pc, 0xA0000500u);
    EXPECT_EQ(cpu.gpr[A0], 0xA0000500u);

    ramWord(0xB068) = 0xFFFFFFFF;
    cpu.gpr[RA] = 0x80040000;
    EXPECT_EQ(runAt(0xBFC03990), 12u);
    EXPECT_EQ(ramWord(0xB068), 0u);
    EXPECT_EQ(cpu.pc, 0x80040000u);
}

TEST_F(TrapContract, PlainPatchesAndRomSites) {
    applyPlainBiosPatches();
    installRomTraps();
    auto rom = [](uint32_t a) { return *reinterpret_cast<uint32_t*>(BiosRom + (a & 0x7FFFF)); };
    EXPECT_EQ(rom(0xBFC01920), 0x03E00008u);
    EXPECT_EQ(rom(0xBFC07130), 0u);
    EXPECT_EQ(rom(0xBFC0717C), 0u);
    EXPECT_EQ(rom(0xBFC00000), 0xEC000008u);
    EXPECT_EQ(rom(0xBFC03A18), 0xEC000012u);
    EXPECT_EQ(rom(0xBFC069AC), 0xEC000013u);
}

}  // namespace
