#include <gtest/gtest.h>

#include <vector>

#include "devices/cdrom_test_support.h"
#include "runner/devices/cdrom_scheduled.h"
#include "runner/devices/cdrom_state.h"

namespace {

uint8_t schedDrive[2340];
int schedReads;
uint8_t schedTdAsked;
long schedReadTrack(uint8_t* position) {
    ++schedReads;
    std::memset(schedDrive, 0, sizeof(schedDrive));
    std::memcpy(schedDrive, position, 3);
    schedDrive[3] = 2;
    for (int i = 12; i < 2340; ++i) schedDrive[i] = static_cast<uint8_t>(i * 7 + position[2]);
    return 0;
}
uint8_t* schedGetBuffer() { return schedDrive; }
long schedGetTD(uint8_t track, uint8_t* b) {
    schedTdAsked = track;
    b[0] = b[1] = b[2] = 0;
    return 0;
}

class CdromScheduledTest : public ::testing::Test {
protected:
    HeadlessPlatform headless;
    void SetUp() override {
        setPlatform(&headless);
        cdtest::resetMachineForTest();
        installCdHandlers(true);
        schedReads = 0;
        cdrPlugin.CDRreadTrack = schedReadTrack;
        cdrPlugin.CDRgetBuffer = schedGetBuffer;
        cdrPlugin.CDRgetTD = schedGetTD;
        ioReg32(kIrqMask) = kIrqCdrom;
    }
    void TearDown() override { installCdHandlers(false); }
    void command(uint8_t k, std::initializer_list<uint8_t> params = {}) {
        cdHandlers.write[0](0);
        for (uint8_t p : params) cdHandlers.write[2](p);
        cdHandlers.write[1](k);
    }
    std::vector<uint8_t> readResponse() {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 8 && (cdHandlers.read[0]() & 0x20); ++i) bytes.push_back(cdHandlers.read[1]());
        return bytes;
    }
    void acknowledge() {
        cdHandlers.write[0](1);
        cdHandlers.write[3](7);
        ioReg32(kIrqStatus) &= ~kIrqCdrom;
        timing.irqPending = 0;
    }
    // Advances to the event line and runs the event; returns the lines it took.
    uint32_t nextEvent() {
        uint32_t start = timing.lineCount;
        timing.lineCount = cdEventLine;
        cdHandlers.tick();
        return timing.lineCount - start;
    }
};

TEST_F(CdromScheduledTest, GetstatAnswersAtOnceSetlocLater) {
    command(0x01);
    EXPECT_EQ(cdHandlers.read[3](), 3);
    EXPECT_TRUE(ioReg32(kIrqStatus) & kIrqCdrom);
    acknowledge();

    command(0x02, {0x00, 0x02, 0x16});
    EXPECT_FALSE(ioReg32(kIrqStatus) & kIrqCdrom);
    EXPECT_TRUE(cdHandlers.read[0]() & 0x80);  // busy
    EXPECT_EQ(nextEvent(), 50u);
    EXPECT_EQ(cdHandlers.read[3](), 3);
    EXPECT_TRUE(ioReg32(kIrqStatus) & kIrqCdrom);
    EXPECT_EQ(cdEventLine, kCdNoEvent);
}

TEST_F(CdromScheduledTest, ReadNAlternatesAndDmaTakesTheSector) {
    command(0x02, {0x00, 0x02, 0x16});
    nextEvent();
    acknowledge();
    command(0x06);
    EXPECT_EQ(nextEvent(), 50u);
    EXPECT_EQ(cdHandlers.read[3](), 3);
    acknowledge();
    EXPECT_EQ(nextEvent(), 50u);
    EXPECT_EQ(cdHandlers.read[3](), 1);
    EXPECT_TRUE(cdHandlers.read[0]() & 0x40);
    EXPECT_EQ(schedReads, 1);
    // Mode 0: the data from the sector's data area, 2048 bytes.
    cdHandlers.dmaRead(0x80100000, 0x00010200, 0x11000000);
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(MainRam[0x100000 + i], static_cast<uint8_t>((i + 12) * 7 + 0x16)) << i;
    EXPECT_FALSE(cdHandlers.read[0]() & 0x40);
    acknowledge();
    EXPECT_EQ(nextEvent(), 50u);
    EXPECT_EQ(cdHandlers.read[3](), 3);
    EXPECT_EQ(cdVariant.location[2], 17);
    EXPECT_EQ(schedReads, 2);

    command(0x10);
    EXPECT_EQ(readResponse(), (std::vector<uint8_t>{0x00, 0x02, 0x16, 0x02, 0, 0, 0, 0}));
}

TEST_F(CdromScheduledTest, TestRepliesAndTrackQuery) {
    command(0x19, {0x22});
    std::vector<uint8_t> answer = readResponse();
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "for US/A");
    command(0x19, {0x20});
    answer = readResponse();
    ASSERT_EQ(answer.size(), 8u);
    EXPECT_EQ(answer[0], 0x94);
    EXPECT_EQ(answer[3], 0xC0);
    command(0x14, {0x01});
    EXPECT_EQ(schedTdAsked, 2);
}

TEST_F(CdromScheduledTest, DmaOutsideRamOrWithoutSectorMovesNothing) {
    cdtest::RunLogCapture log("cd_sched_dma");
    std::memset(MainRam + 0x100000, 0xEE, 16);
    cdHandlers.dmaRead(0x80100000, 0x00010004, 0x11000000);
    EXPECT_EQ(MainRam[0x100000], 0xEE);
    cdHandlers.dmaRead(0x1F800000, 0x00010004, 0x11000000);
    // A length that would run off the end of RAM is cut.
    command(0x02, {0x00, 0x02, 0x16});
    nextEvent();
    command(0x06);
    nextEvent();
    nextEvent();
    cdHandlers.dmaRead(0x801FFFF0, 0xFFFF0200, 0x11000000);
    std::string text = log.text();
    EXPECT_NE(text.find("NO DIO 00010004 0\n"), std::string::npos);
    EXPECT_NE(text.find("NOT IN RAM (SKIPPED)\n"), std::string::npos);
    EXPECT_NE(text.find("NOT IN RAM (CUT)\n"), std::string::npos);
}

}  // namespace
