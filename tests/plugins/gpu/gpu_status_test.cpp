// The status register, GP1 display control and the GPU information reads.
#include <gtest/gtest.h>

#include "tests/plugins/gpu/gpu_test_support.h"

using namespace gputest;

namespace {

class GpuStatus : public ::testing::Test {
protected:
    void SetUp() override { freshGpu(); }
};

TEST_F(GpuStatus, ResetValue) {
    GPUinit();
    GPUwriteStatus(0x00000000);
    EXPECT_EQ(GPUreadStatus(), 0x14802000u);
}

TEST_F(GpuStatus, DisplayModeAndControlBits) {
    struct Case { uint32_t gp1; uint32_t mask; uint32_t expected; };
    const Case cases[] = {
        {0x08000001, 0x7F4000u, 1u << 17},
        {0x08000003, 0x7F4000u, 3u << 17},
        {0x08000040, 0x7F4000u, 1u << 16},
        {0x08000024, 0x7F4000u, (1u << 19) | (1u << 22)},
        {0x08000008, 0x7F4000u, 1u << 20},
        {0x08000010, 0x7F4000u, 1u << 21},
        {0x08000080, 0x7F4000u, 1u << 14},
        {0x03000000, 1u << 23, 0},
        {0x03000001, 1u << 23, 1u << 23},
        {0x04000001, 0x62000000u, (1u << 29) | (1u << 25)},
        {0x04000002, 0x62000000u, (2u << 29) | (1u << 25)},
        {0x04000003, 0x62000000u, 3u << 29},  // nothing to read yet
        {0xE1000000 | 0x7FF, 0x87FFu, 0x7FFu},
        {0xE1000800, 0x8000u, 0},            // texture disable needs GP1(09)
    };
    for (const Case& c : cases) {
        freshGpu();
        if ((c.gp1 >> 24) >= 0xE0) GPUwriteData(c.gp1);
        else GPUwriteStatus(c.gp1);
        EXPECT_EQ(GPUreadStatus() & c.mask, c.expected) << std::hex << c.gp1;
    }
    GPUwriteStatus(0x09000001);
    GPUwriteData(0xE1000800);
    EXPECT_NE(GPUreadStatus() & 0x8000u, 0u);
}

TEST_F(GpuStatus, InterruptRequestAndAcknowledge) {
    GPUwriteData(0x1F000000);
    EXPECT_NE(GPUreadStatus() & (1u << 24), 0u);
    GPUwriteStatus(0x02000000);
    EXPECT_EQ(GPUreadStatus() & (1u << 24), 0u);
}

TEST_F(GpuStatus, InformationReads) {
    gp0({0xE2012345 & 0xE20FFFFF, 0xE3000000 | (20u << 10) | 10u, 0xE4000000 | (200u << 10) | 300u,
         0xE5000000 | ((static_cast<uint32_t>(-3) & 0x7FF) << 11) | 7u});
    struct Case { uint32_t index; uint32_t expected; };
    const Case cases[] = {
        {2, 0x12345 & 0xFFFFF}, {3, (20u << 10) | 10u}, {4, (200u << 10) | 300u},
        {5, ((static_cast<uint32_t>(-3) & 0x7FF) << 11) | 7u}, {7, 2},
    };
    for (const Case& c : cases) {
        GPUwriteStatus(0x10000000 | c.index);
        EXPECT_EQ(GPUreadData(), c.expected) << c.index;
    }
    // Indexes without information leave the previous value.
    GPUwriteStatus(0x10000006);
    EXPECT_EQ(GPUreadData(), 2u);
}

TEST_F(GpuStatus, FieldTogglesEachFrame) {
    uint32_t first = GPUreadStatus() >> 31;
    GPUupdateLace();
    EXPECT_NE(GPUreadStatus() >> 31, first);
    GPUupdateLace();
    EXPECT_EQ(GPUreadStatus() >> 31, first);
    // In interlaced mode bit 13 follows the field; otherwise it stays set.
    EXPECT_NE(GPUreadStatus() & (1u << 13), 0u);
    GPUwriteStatus(0x08000024);
    uint32_t a = GPUreadStatus() & (1u << 13);
    GPUupdateLace();
    EXPECT_NE(GPUreadStatus() & (1u << 13), a);
}

}  // namespace

namespace {

uint32_t fakeCycles = 0;

// The gpustat program's phases: before drawing, right after handing over a 128 x 128 tile,
// and long after; by CPU writes, by a linked list and by a block, per DMA direction.
TEST(GpuDrawingTime, BusyBitsWhileDrawing) {
    TavuHostWindow host{};
    host.version = TAVU_HOST_WINDOW_VERSION;
    host.automation = 1;
    host.emulatedCycles = [](void*) { return fakeCycles; };
    enum Feed { Cpu, List, Block };
    struct Case {
        Feed feed;
        uint32_t direction;
        uint32_t before, during;  // bits 25-28 (request, command, read, DMA block), after = before
    };
    const uint32_t bits = 0x1E000000;
    const Case cases[] = {
        {Cpu, 0, (1u << 26) | (1u << 28), 1u << 28},
        {List, 2, (1u << 25) | (1u << 26) | (1u << 28), 0},
        {Block, 1, (1u << 25) | (1u << 26) | (1u << 28), 1u << 25},
        {Block, 2, (1u << 25) | (1u << 26) | (1u << 28), 0},
    };
    for (const Case& c : cases) {
        freshGpu();
        fakeCycles = 0xFFFFFF00u;  // the clock wraps while the GPU works
        GPUopen(&host);
        GPUwriteStatus(0x04000000 | c.direction);
        EXPECT_EQ(GPUreadStatus() & bits, c.before) << c.feed;
        uint32_t tile[4] = {0x60000080, xy(0, 0), xy(128, 128), 0};
        uint32_t ram[8] = {(3u << 24) | 0xFFFFFF, tile[0], tile[1], tile[2]};
        if (c.feed == Cpu) gp0({tile[0], tile[1], tile[2]});
        else if (c.feed == List) GPUdmaChain(ram, 0);
        else GPUwriteDataMem(tile, 3);
        fakeCycles += 20;
        EXPECT_EQ(GPUreadStatus() & bits, c.during) << c.feed;
        fakeCycles += 100000;
        EXPECT_EQ(GPUreadStatus() & bits, c.before) << c.feed;
        GPUclose();
    }
    // Words that start no drawing still take a moment to decode: the gpustat program's CPU
    // case really sends a no-op and the first half of a copy (its tile is optimised away).
    // Image data words go straight to video memory.
    struct Words { const char* name; bool upload; std::initializer_list<uint32_t> words; bool busySoon; };
    const Words wordCases[] = {
        {"no-op and half a copy", false, {0x00000080, 0x80010000, 0x00000000}, true},
        {"draw mode", false, {0xE1000200}, true},
        {"image data", true, {0x11111111, 0x22222222}, false},
    };
    for (const Words& w : wordCases) {
        freshGpu();
        fakeCycles = 1000;
        GPUopen(&host);
        if (w.upload) gp0({0xA0000000, xy(0, 0), xy(64, 1)});
        fakeCycles += 100;
        for (uint32_t word : w.words) GPUwriteData(word);
        fakeCycles += 12;
        const uint32_t s = GPUreadStatus();
        EXPECT_EQ((s & (1u << 26)) == 0, w.busySoon) << w.name;
        EXPECT_NE(s & (1u << 28), 0u) << w.name;
        fakeCycles += 100;
        EXPECT_NE(GPUreadStatus() & (1u << 26), 0u) << w.name;
        GPUclose();
    }
    // A reset drops the drawing under way: the status is the reset value at once.
    freshGpu();
    fakeCycles = 5000;
    GPUopen(&host);
    gp0({0x02000000, xy(0, 0), xy(1008, 511)});
    fakeCycles += 20;
    EXPECT_EQ(GPUreadStatus() & (1u << 26), 0u);
    GPUwriteStatus(0x00000000);
    EXPECT_EQ(GPUreadStatus(), 0x14802000u);
    GPUclose();
    // Without a clock drawing is instant.
    freshGpu();
    gp0({0x60000080, xy(0, 0), xy(128, 128)});
    EXPECT_NE(GPUreadStatus() & (1u << 26), 0u);
}

}  // namespace

namespace {

uint32_t fieldClock = 0;

// Bit 31 with the emulated clock: in 240-line mode the parity of the line being sent, 0 in
// the vertical blank (the lines the display range leaves, right after the frame's start);
// in 480-line mode the field, whatever the line.
TEST(GpuFieldBits, OddLineFollowsTheScanLine) {
    TavuHostWindow host{};
    host.version = TAVU_HOST_WINDOW_VERSION;
    host.automation = 1;
    host.emulatedCycles = [](void*) { return fieldClock; };
    gputest::freshGpu();
    fieldClock = 0xFFFF0000u;  // wraps within the frames below
    GPUopen(&host);
    GPUwriteStatus(0x08000001);  // 320 x 240, NTSC: 263 lines, 240 of them shown
    GPUwriteStatus(0x03000000);  // display on
    auto odd = [] { return (GPUreadStatus() >> 31) != 0; };
    for (int frame = 0; frame < 2; ++frame) {
        GPUupdateLace();
        fieldClock += 263 * 1000;  // 1000 units a line
    }
    GPUupdateLace();
    const uint32_t start = fieldClock;
    struct Case { uint32_t line; bool odd; };
    // The range starts at line 16 (even); the blank is the first 23 lines of the frame.
    const Case cases[] = {{0, false}, {22, false}, {23, false}, {24, true}, {25, false}, {100, true}, {262, true}};
    for (const Case& c : cases) {
        fieldClock = start + c.line * 1000 + 500;
        EXPECT_EQ(odd(), c.odd) << "line " << c.line;
        EXPECT_NE(GPUreadStatus() & (1u << 13), 0u) << "line " << c.line;
    }
    // With the display off no line is sent.
    GPUwriteStatus(0x03000001);
    fieldClock = start + 24 * 1000 + 500;
    EXPECT_FALSE(odd());
    GPUwriteStatus(0x03000000);
    // 480 lines: the field, through the blank and the picture alike.
    GPUwriteStatus(0x08000025);
    fieldClock = start + 5 * 1000;
    const bool field = odd();
    fieldClock = start + 100 * 1000;
    EXPECT_EQ(odd(), field);
    fieldClock = start + 263 * 1000;
    GPUupdateLace();
    EXPECT_NE(odd(), field);
    // Interlaced 240 lines: a saved state taken on a line whose parity differs from the field
    // keeps the field (bit 13).
    GPUwriteStatus(0x08000021);
    for (int frame = 0; frame < 2; ++frame) {
        fieldClock += 263 * 1000;
        GPUupdateLace();
        const uint32_t frameStart = fieldClock;
        const uint32_t fieldBit = (GPUreadStatus() >> 13) & 1;
        fieldClock = frameStart + 100 * 1000 + 500;
        if ((GPUreadStatus() >> 31) == fieldBit) fieldClock += 1000;
        static GpuFreeze block;
        ASSERT_EQ(GPUfreeze(1, &block), 1);
        ASSERT_NE(block.status >> 31, fieldBit);
        ASSERT_EQ(GPUfreeze(0, &block), 1);
        EXPECT_EQ((GPUreadStatus() >> 13) & 1, fieldBit) << "frame " << frame;
        fieldClock = frameStart + 263 * 1000;
    }
    GPUclose();
}

}  // namespace
