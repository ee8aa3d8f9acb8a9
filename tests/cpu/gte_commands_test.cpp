// Arithmetic of the geometry coprocessor's commands: worked values, the saturation flags and
// robustness against arbitrary register contents.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "runner/cpu/gte.h"
#include "runner/cpu/gte_commands.h"

namespace {

enum : int {
    RGBC = 6, OTZ = 7, IR0 = 8, IR1 = 9, IR2 = 10, IR3 = 11, SXY0 = 12, SXY1 = 13, SXY2 = 14,
    SZ0 = 16, SZ1 = 17, SZ2 = 18, SZ3 = 19, RGB0 = 20, RGB1 = 21, RGB2 = 22,
    MAC0 = 24, MAC1 = 25, MAC2 = 26, MAC3 = 27, TRX = 37, RBK = 45, RFC = 53,
    OFX = 56, OFY = 57, H = 58, DQA = 59, DQB = 60, ZSF3 = 61, ZSF4 = 62, FLAG = 63,
};

uint32_t pack(int32_t lo, int32_t hi) { return (static_cast<uint32_t>(lo) & 0xFFFF) | (static_cast<uint32_t>(hi) << 16); }
int32_t sx(uint32_t w) { return static_cast<int16_t>(w); }
int32_t sy(uint32_t w) { return static_cast<int16_t>(w >> 16); }

class GteCommands : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&gte, 0, sizeof(gte)); }
    void run(uint32_t word) { gteCommand(word); }
    void identityRotation() {
        gte.r[32] = 0x1000;
        gte.r[34] = 0x1000;
        gte.r[36] = 0x1000;
    }
    void v0(int x, int y, int z) {
        gte.r[0] = pack(x, y);
        gte.r[1] = pack(z, 0);
    }
};

TEST_F(GteCommands, RtpsProjectsThroughTheFloatingDivision) {
    identityRotation();
    v0(100, 50, 1000);
    gte.r[H] = 500;
    gte.r[SZ3] = 7;
    gte.r[SXY2] = 0x00090008;
    run(0x0180001);
    EXPECT_EQ(gte.r[SZ3], 1000u);
    EXPECT_EQ(gte.r[SZ2], 7u) << "depth FIFO shifts";
    EXPECT_EQ(gte.r[SXY1], 0x00090008u) << "screen FIFO shifts";
    EXPECT_EQ(sx(gte.r[SXY2]), 50);
    EXPECT_EQ(sy(gte.r[SXY2]), 25);
    EXPECT_EQ(gte.r[IR1], 100u);
    EXPECT_EQ(gte.r[IR2], 50u);
    EXPECT_EQ(gte.r[IR3], 1000u);
    EXPECT_EQ(gte.r[MAC0], 0u);
    EXPECT_EQ(gte.r[IR0], 0u);
    EXPECT_EQ(gte.r[FLAG], 0u);
}

TEST_F(GteCommands, RtpsNearAndBehindTheEye) {
    const struct { int z; uint32_t sz3; uint32_t flags; int expectX; } cases[] = {
        {100, 100, 1u << 17, 200},                  // below H/2: Q = 2
        {0, 0, (1u << 17) | (1u << 18), 200},       // zero depth
        {-5, 0, (1u << 17) | (1u << 18), 200},      // negative MAC3
        {30000, 0xFFFF, 1u << 18, 0},               // deep (with TRZ): SZ3 saturates
    };
    for (const auto& c : cases) {
        SetUp();
        identityRotation();
        v0(100, -30, c.z);
        gte.r[H] = 500;
        gte.r[TRX + 2] = c.z > 20000 ? 40000 : 0;
        run(0x0180001);
        EXPECT_EQ(gte.r[SZ3], c.sz3) << c.z;
        EXPECT_EQ(gte.r[FLAG] & 0x7FFFFFFF & ~(1u << 22), c.flags) << c.z;
        if (c.expectX) {
            EXPECT_EQ(sx(gte.r[SXY2]), c.expectX) << c.z;
        }
    }
}

TEST_F(GteCommands, RtpsScreenOffsetDepthCueAndSaturation) {
    identityRotation();
    v0(3000, -3000, 1000);
    gte.r[H] = 1000;          // Q = 1
    gte.r[OFX] = 160u << 16;
    gte.r[OFY] = static_cast<uint32_t>(-120 * 65536);
    gte.r[DQA] = static_cast<uint32_t>(-100) & 0xFFFF;
    gte.r[DQB] = 0x1400000;
    run(0x0180001);
    EXPECT_EQ(sx(gte.r[SXY2]), 1023);
    EXPECT_EQ(sy(gte.r[SXY2]), -1024);
    EXPECT_EQ(gte.r[FLAG], (1u << 14) | (1u << 13)) << "bit 31 is only made when FLAG is read";
    const int32_t mac0 = -100 * 65536 + 0x1400000;
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC0]), mac0);
    EXPECT_EQ(gte.r[IR0], static_cast<uint32_t>(mac0 >> 12));
    gte.r[DQB] = 0x2000000;
    run(0x0180001);
    EXPECT_EQ(gte.r[IR0], 0xFFFu);
    EXPECT_NE(gte.r[FLAG] & (1u << 12), 0u);
}

TEST_F(GteCommands, RtptWritesAllThreePointsWithoutShifting) {
    identityRotation();
    gte.r[0] = pack(10, 20);  gte.r[1] = pack(1000, 0);
    gte.r[2] = pack(-40, 8);  gte.r[3] = pack(2000, 0);
    gte.r[4] = pack(90000 & 0x7FFF, -6);  gte.r[5] = pack(500, 0);
    gte.r[H] = 1000;
    gte.r[SZ3] = 33;
    run(0x0280030);
    EXPECT_EQ(gte.r[SZ0], 33u);
    EXPECT_EQ(gte.r[SZ1], 1000u);
    EXPECT_EQ(gte.r[SZ2], 2000u);
    EXPECT_EQ(gte.r[SZ3], 500u);
    EXPECT_EQ(gte.r[SXY0], pack(10, 20));
    EXPECT_EQ(gte.r[SXY1], pack(-20, 4));
    EXPECT_EQ(sy(gte.r[SXY2]), -12);
    EXPECT_EQ(gte.r[IR3], 500u);
    EXPECT_EQ(static_cast<int32_t>(gte.r[IR2]), -6);
}

TEST_F(GteCommands, ScreenAndDepthSummaries) {
    gte.r[SXY0] = pack(0, 0);
    gte.r[SXY1] = pack(10, 0);
    gte.r[SXY2] = pack(0, 10);
    gte.r[FLAG] = 0x1000;
    run(0x1400006);
    EXPECT_EQ(gte.r[MAC0], 100u);
    EXPECT_EQ(gte.r[FLAG], 0u);

    gte.r[SZ1] = gte.r[SZ2] = gte.r[SZ3] = 0x1000;
    gte.r[ZSF3] = 0x555;
    run(0x158002D);
    EXPECT_EQ(gte.r[OTZ], 0x0FFFu);
    EXPECT_EQ(gte.r[FLAG], 0u);
    // A negative factor: the logical shift makes a huge MAC0 and OTZ saturates with bit 18 alone.
    gte.r[ZSF4] = 0xFFFF;
    gte.r[SZ0] = 0x10;
    run(0x168002E);
    EXPECT_EQ(gte.r[OTZ], 0xFFFFu);
    EXPECT_EQ(gte.r[FLAG], 0x40000u);
    EXPECT_EQ(gte.r[MAC0], static_cast<uint32_t>(-(0x3010)) >> 12);
}

TEST_F(GteCommands, MatrixVectorForms) {
    // Rotation row 1 = (0x1000, 0x800, 0x10), vector (100, 200, 300), translation TRX.
    gte.r[32] = pack(0x1000, 0x800);
    gte.r[33] = pack(0x10, 0);
    gte.r[0] = pack(100, 200);
    gte.r[1] = pack(300, 0);
    gte.r[TRX] = 5;
    gte.r[RFC] = 7;
    gte.r[FLAG] = 0x1000;
    run(0x0480012);  // R, V0, TR, shifted
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC1]), 100 + 100 + (0x10 * 300 >> 12) + 5);
    EXPECT_EQ(gte.r[FLAG], 0u);
    run(0x0406012);  // unshifted: no shift at all, IR saturates
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC1]), 0x1000 * 100 + 0x800 * 200 + 0x10 * 300);
    EXPECT_EQ(gte.r[IR1], 0x7FFFu);
    EXPECT_EQ(gte.r[FLAG], 0x01000000u);
    run(0x0446012);  // rotation plus far colour whatever the bits say
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC1]), 0x1000 * 100 + 0x800 * 200 + 0x10 * 300 + 7);
    // Positive clamp on a negative light product.
    gte.r[40] = pack(-0x1000, 0);
    run(0x04A6412);
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC1]), -100);
    EXPECT_EQ(gte.r[IR1], 0u);
    EXPECT_EQ(gte.r[FLAG], 0x01000000u);
    run(0x04A6012);
    EXPECT_EQ(static_cast<int32_t>(gte.r[IR1]), -100);
    // IR vector with background colour, light colour matrix.
    gte.r[48] = pack(0x2000, 0);
    gte.r[IR1] = 50;
    gte.r[RBK] = 1;
    run(0x04DA012);
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC1]), 101);
}

TEST_F(GteCommands, NoOpWordChangesNothingFlagIncluded) {
    for (int i = 0; i < 64; ++i) gte.r[i] = 0x9E3779B9u * (i + 1);
    const GteState before = gte;
    run(0x04DA412);
    EXPECT_EQ(std::memcmp(&before, &gte, sizeof(gte)), 0);
}

TEST_F(GteCommands, OuterProductUsesWholeControlWords) {
    gte.r[32] = 0x00010002;  // D1 = 0x10002
    gte.r[34] = 0x00000003;
    gte.r[36] = 0x00000004;
    gte.r[IR1] = 1; gte.r[IR2] = 2; gte.r[IR3] = 3;
    gte.r[FLAG] = 1u << 12;
    run(0x170000C);
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC1]), 3 * 3 - 2 * 4);
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC2]), 1 * 4 - 3 * 0x10002);
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC3]), 2 * 0x10002 - 1 * 3);
    EXPECT_EQ(static_cast<int32_t>(gte.r[IR2]), -0x8000);
    EXPECT_EQ(gte.r[IR3], 0x7FFFu);
    EXPECT_EQ(gte.r[FLAG], (1u << 12) | (1u << 23) | (1u << 22)) << "OP keeps FLAG";
    gte.r[IR1] = 1; gte.r[IR2] = 2; gte.r[IR3] = 3;
    run(0x178000C);
    EXPECT_EQ(static_cast<int32_t>(gte.r[MAC2]), (4 - 3 * 0x10002) >> 12);
}

TEST_F(GteCommands, SquareAndInterpolation) {
    gte.r[IR1] = static_cast<uint32_t>(-2);
    gte.r[IR2] = 0x4000;
    run(0x0A00428);
    EXPECT_EQ(gte.r[MAC1], 4u);
    EXPECT_EQ(gte.r[IR1], 4u);
    EXPECT_EQ(gte.r[IR2], 0x7FFFu);
    EXPECT_EQ(gte.r[FLAG], 0x00800000u);
    gte.r[IR2] = 0x2000;
    run(0x0A80428);
    EXPECT_EQ(gte.r[MAC2], 0x4000u);
    EXPECT_EQ(gte.r[FLAG], 0u);

    // GPF with IR0 = 0 pushes black and clears the IRs.
    gte.r[RGBC] = 0x7F112233;
    gte.r[RGB2] = 0x00445566;
    gte.r[IR0] = 0;
    gte.r[IR1] = 55;
    run(0x190003D);
    EXPECT_EQ(gte.r[RGB1], 0x00445566u);
    EXPECT_EQ(gte.r[RGB2], 0x7F000000u);
    EXPECT_EQ(gte.r[IR1], 0u);
    EXPECT_EQ(gte.r[FLAG], 0u);
    // Shifted GPF: 0x1000 · IR >> 12 = IR, colour at scale 16.
    gte.r[IR0] = 0x1000;
    gte.r[IR1] = 0x800; gte.r[IR2] = 0x100; gte.r[IR3] = static_cast<uint32_t>(-5);
    run(0x198003D);
    EXPECT_EQ(gte.r[RGB2], 0x7F001080u | (0xFFu << 0) * 0);
    EXPECT_EQ(gte.r[FLAG], 0x00080000u);
    // GPL adds to the unshifted old MAC.
    gte.r[MAC1] = 0x10;
    gte.r[IR0] = 0x2000;
    gte.r[IR1] = 0x10;
    run(0x1A8003E);
    EXPECT_EQ(gte.r[MAC1], 0x10u + 0x20u);

    // INTPL toward the far colour.
    gte.r[IR0] = 0x800;
    gte.r[IR1] = 0x100; gte.r[IR2] = 0; gte.r[IR3] = 0;
    gte.r[RFC] = 0x300;
    run(0x0980011);
    EXPECT_EQ(gte.r[MAC1], 0x200u);
    EXPECT_EQ(gte.r[RGB2] & 0xFF, 0x20u);
}

TEST_F(GteCommands, DepthCueCommands) {
    gte.r[RGBC] = 0x2A102030;  // R 0x30, G 0x20, B 0x10
    gte.r[IR0] = 0x1000;       // fully toward the far colour
    gte.r[RFC] = 0x100; gte.r[53 + 1] = 0x200; gte.r[53 + 2] = 0x9000;
    run(0x0780010);
    EXPECT_EQ(gte.r[MAC1], 0x100u);
    EXPECT_EQ(gte.r[MAC2], 0x200u);
    EXPECT_EQ(gte.r[MAC3], 0x100u + 0x7FFFu) << "inner clamp saturates the difference";
    EXPECT_EQ(gte.r[RGB2], 0x2AFF2010u);
    EXPECT_EQ(gte.r[FLAG], 0x00080000u | (1u << 22)) << "IR3 clamp and colour B, inner flags dropped";

    // DPCT: three passes over the FIFO, each ending with RGBC's code.
    SetUp();
    gte.r[RGBC] = 0x55000000;
    gte.r[RGB0] = 0x01000001; gte.r[RGB1] = 0x02000002; gte.r[RGB2] = 0x03000003;
    run(0x0F8002A);
    EXPECT_EQ(gte.r[RGB0], 0x55000001u);
    EXPECT_EQ(gte.r[RGB1], 0x55000002u);
    EXPECT_EQ(gte.r[RGB2], 0x55000003u);

    // DPCL: (R · IR1 + IR0 · (far − R·IR1 >> 12)) >> 6.
    SetUp();
    gte.r[RGBC] = 0x00000040;
    gte.r[IR1] = 0x1000;
    gte.r[IR0] = 0;
    run(0x0680029);
    EXPECT_EQ(gte.r[MAC1], (0x40u * 0x1000) >> 6);
}

TEST_F(GteCommands, LightingCommands) {
    // Light matrix row 1 picks VX; light colour column 1 spreads it on R only.
    gte.r[40] = pack(0x1000, 0);
    gte.r[48] = pack(0x1000, 0);
    gte.r[0] = gte.r[2] = gte.r[4] = pack(0x800, 0);
    gte.r[RGBC] = 0x33808080;
    gte.r[RBK] = 0x10;
    run(0x0C8041E);  // NCS
    EXPECT_EQ(gte.r[MAC1], 0x810u);
    EXPECT_EQ(gte.r[RGB2], 0x33000081u);
    EXPECT_EQ(gte.r[IR1], 0x810u);

    run(0x108041B);  // NCCS: (0x810 · 0x80 · 16) >> 12
    EXPECT_EQ(gte.r[MAC1], (0x810u * 0x80 * 16) >> 12);
    run(0x118043F);  // NCCT: same pushed colours, last MAC at scale 16
    EXPECT_EQ(gte.r[MAC1], (0x810u * 0x80 * 16) >> 12);
    EXPECT_EQ(gte.r[RGB0], gte.r[RGB1]);
    EXPECT_EQ(gte.r[RGB1], gte.r[RGB2]);

    // NCDS: floating point, (0x800 · 0x1000 / 4096 + 0x10) · 0x80 / 256.
    run(0x0E80413);
    EXPECT_EQ(gte.r[MAC1], (0x810u * 0x80) / 256);
    // A negative light contributes nothing; a negative sum gives 0.
    gte.r[0] = gte.r[2] = gte.r[4] = pack(-0x800, 0);
    gte.r[RBK] = static_cast<uint32_t>(-1);
    run(0x0F80416);
    EXPECT_EQ(gte.r[MAC1], 0u);

    // CC keeps an earlier FLAG bit.
    gte.r[FLAG] = 1u << 24;
    gte.r[IR1] = 0x1000; gte.r[IR2] = 0; gte.r[IR3] = 0;
    gte.r[RBK] = 0;
    run(0x138041C);
    EXPECT_NE(gte.r[FLAG] & (1u << 24), 0u);
    EXPECT_EQ(gte.r[MAC1], (0x1000u * 0x80) >> 12);
    EXPECT_EQ(gte.r[RGB2] & 0xFF, 0x80u);
    // CDP with IR0 = 0 is the same colour product.
    gte.r[IR0] = 0;
    gte.r[IR1] = 0x1000;
    run(0x1280414);
    EXPECT_EQ(gte.r[MAC1], 0x1000u * 0x80);
    EXPECT_EQ(gte.r[RGB2] & 0xFF, 0xFFu);
}

// Every listed word with random registers, zero divisors and extreme values included:
// the sanitizer build turns any undefined arithmetic or bad conversion into a failure.
TEST_F(GteCommands, ArbitraryRegisterContentsAreSafe) {
    std::mt19937 rng(12345);
    const uint32_t extremes[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x80008000};
    std::vector<uint32_t> words;
    for (const GteListEntry* e = GteGeneralList; e->commandWord; ++e) words.push_back(e->commandWord);
    for (const GteListEntry* e = GteMatrixVectorList; e->commandWord; ++e) words.push_back(e->commandWord);
    for (int round = 0; round < 300; ++round) {
        for (uint32_t& r : gte.r) r = (rng() & 1) ? rng() : extremes[rng() % std::size(extremes)];
        if (round % 3 == 0) gte.r[H] = 0;
        for (uint32_t w : words) gteCommand(w);
        gteCommand(rng());
    }
    SUCCEED();
}

}  // namespace
