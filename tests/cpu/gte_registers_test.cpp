// Transfers between the CPU and the geometry coprocessor, the register conversions and the
// exact-match command dispatch.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/bus/memory_map.h"
#include "runner/cpu/cpu_state.h"
#include "runner/cpu/gte.h"
#include "runner/cpu/gte_commands.h"

namespace {

uint32_t cop2(uint32_t rs, uint32_t rt, uint32_t rd) { return (0x12u << 26) | (rs << 21) | (rt << 16) | (rd << 11); }

class GteRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&gte, 0, sizeof(gte));
        std::memset(&cpu, 0, sizeof(cpu));
    }
    void mtc2(uint32_t rd, uint32_t value) {
        cpu.gpr[8] = value;
        cpu.code = cop2(4, 8, rd);
        interpretCop2();
    }
    void ctc2(uint32_t rd, uint32_t value) {
        cpu.gpr[8] = value;
        cpu.code = cop2(6, 8, rd);
        interpretCop2();
    }
    uint32_t mfc2(uint32_t rd) {
        cpu.code = cop2(0, 9, rd);
        interpretCop2();
        return cpu.gpr[9];
    }
    uint32_t cfc2(uint32_t rd) {
        cpu.code = cop2(2, 9, rd);
        interpretCop2();
        return cpu.gpr[9];
    }
};

TEST_F(GteRegisters, ColourConversionsOnIrgbAndOrgb) {
    mtc2(28, 0x7FFF);
    EXPECT_EQ(gte.r[9], 0x1F0u);
    EXPECT_EQ(gte.r[10], 0x1F0u);
    EXPECT_EQ(gte.r[11], 0x1F0u);
    EXPECT_EQ(mfc2(29), 0x0C63u);
    // IRGB fields go to the IRs at 16 a step; the stored word itself stays.
    mtc2(28, 0x12345 | (3 << 5) | (7 << 10));
    EXPECT_EQ(mfc2(28), uint32_t(0x12345 | (3 << 5) | (7 << 10)));
    // ORGB takes bits 7-11 of each IR as they are, negative ones included.
    gte.r[9] = 0xFFFFFF80;   // bits 7-11 all set -> 0x1F
    gte.r[10] = 0x00000F80;
    gte.r[11] = 0x00000080;  // -> 1
    EXPECT_EQ(mfc2(29), 0x1Fu | (0x1Fu << 5) | (1u << 10));
}

TEST_F(GteRegisters, LeadingBitCountOnRead) {
    const struct { uint32_t lzcs, lzcr; } cases[] = {
        {0x00001000, 19}, {0, 32}, {0xFFFFFFFF, 32}, {1, 31}, {0x40000000, 1}, {0x80000000, 1}, {0xFFFF0000, 16},
    };
    for (const auto& c : cases) {
        mtc2(30, c.lzcs);
        EXPECT_EQ(gte.r[31], 0u) << "writing LZCS leaves LZCR until it is read";
        EXPECT_EQ(mfc2(31), c.lzcr) << std::hex << c.lzcs;
        gte.r[31] = 0;
    }
}

TEST_F(GteRegisters, FlagSummaryBitOnRead) {
    ctc2(31, 0x00400000);
    EXPECT_EQ(cfc2(31), 0u);
    EXPECT_EQ(gte.r[63], 0u);
    ctc2(31, 0x01000000);
    EXPECT_EQ(cfc2(31), 0x81000000u);
    // Bit 31 alone stays when no summary bit is set.
    ctc2(31, 0x80400000);
    EXPECT_EQ(cfc2(31), 0x80000000u);
}

TEST_F(GteRegisters, PlainStorageKeepsWholeWords) {
    for (uint32_t rd : {1u, 7u, 15u, 17u, 23u, 24u, 30u}) {
        mtc2(rd, 0x12345678);
        EXPECT_EQ(mfc2(rd), 0x12345678u) << rd;
    }
    EXPECT_EQ(gte.r[16], 0u) << "writing SZ1 or SXYP pushes nothing";
    ctc2(26, 0xABCD8000);
    EXPECT_EQ(cfc2(26), 0xABCD8000u);
    // r0 stays zero as a destination.
    gte.r[5] = 77;
    cpu.code = cop2(0, 0, 5);
    interpretCop2();
    EXPECT_EQ(cpu.gpr[0], 0u);
}

TEST_F(GteRegisters, LoadAndStoreThroughPageTables) {
    mapMemory();
    std::memset(MainRam, 0, kMainRamSize);
    const uint32_t word = 0x00001F3F;  // IRGB fields 0x1F, 0x19, 0x7
    std::memcpy(MainRam + 0x1000, &word, 4);
    // LWC2 r28, 3(r8) with r8 = 0x80001000: the low address bits are cleared.
    cpu.gpr[8] = 0x80001000;
    cpu.code = (0x32u << 26) | (8u << 21) | (28u << 16) | 3;
    interpretLwc2();
    EXPECT_EQ(gte.r[28], word);
    EXPECT_EQ(gte.r[9], 0x1Fu * 16);
    EXPECT_EQ(gte.r[10], 0x19u * 16);
    EXPECT_EQ(gte.r[11], 0x7u * 16);
    // SWC2 of ORGB applies the read conversion before storing, at a negative offset.
    cpu.gpr[9] = 0xA0002010;
    cpu.code = (0x3Au << 26) | (9u << 21) | (29u << 16) | 0xFFF2;  // -14 -> 0xA0002002 -> 0x2000
    interpretSwc2();
    uint32_t stored = 0;
    std::memcpy(&stored, MainRam + 0x2000, 4);
    EXPECT_EQ(stored, gte.r[29]);
    EXPECT_NE(stored, 0u);
    // A store into the BIOS region vanishes; a load from an unmapped page gives 0.
    cpu.gpr[9] = 0xBFC00000;
    cpu.code = (0x3Au << 26) | (9u << 21) | (29u << 16);
    interpretSwc2();
    cpu.gpr[9] = 0x60000000;
    cpu.code = (0x32u << 26) | (9u << 21) | (1u << 16);
    gte.r[1] = 5;
    interpretLwc2();
    EXPECT_EQ(gte.r[1], 0u);
}

TEST(GteDispatch, ListsHoldExactWords) {
    int general = 0, matrixVector = 0;
    for (const GteListEntry* e = GteGeneralList; e->commandWord; ++e, ++general) {
        EXPECT_NE(e->commandWord & 0x0FF00000, 0x00400000u);
        EXPECT_EQ(gteLookup(e->commandWord), e->run);
    }
    for (const GteListEntry* e = GteMatrixVectorList; e->commandWord; ++e, ++matrixVector) {
        EXPECT_EQ(e->commandWord & 0x0FF00000, 0x00400000u);
        EXPECT_EQ(gteLookup(e->commandWord), e->run);
    }
    EXPECT_EQ(general, 25);
    EXPECT_EQ(matrixVector, 55);
    // Only the listed words: the sf/lm bits or bits 20-24 changed make an unlisted word.
    for (uint32_t word : {0x0080001u, 0x0100001u, 0x0180000u, 0x0180401u, 0x0486013u, 0x0486412u, 0x1FFFFFFu, 0u})
        EXPECT_EQ(gteLookup(word), nullptr) << std::hex << word;
    // The instruction's upper bits do not take part.
    EXPECT_EQ(gteLookup(0x4A180001u), gteLookup(0x0180001u));
    EXPECT_NE(gteLookup(0x04DA412u), nullptr);
}

TEST_F(GteRegisters, UnlistedCommandChangesNothing) {
    for (int i = 0; i < 64; ++i) gte.r[i] = 0x1234567u * (i + 1);
    const GteState before = gte;
    cpu.code = 0x4A000000u | 0x0080001u;  // RTPS without its extra bits
    interpretCop2();
    cpu.code = 0x4A000000u | 0x04DA412u;
    interpretCop2();
    EXPECT_EQ(std::memcmp(&before, &gte, sizeof(gte)), 0);
    cpu.code = 0x4A000000u | 0x0180001u;
    interpretCop2();
    EXPECT_NE(std::memcmp(&before, &gte, sizeof(gte)), 0);
}

}  // namespace
