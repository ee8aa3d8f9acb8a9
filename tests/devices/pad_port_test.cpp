// Controller port playback through the data register, as the console's pad-reading code
// clocks it: select a port, write a read command, read the answer byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/devices/controller_port.h"
#include "runner/shell/runner_config.h"

namespace {

class PadPort : public ::testing::Test {
protected:
    void SetUp() override {
        padPortReset();
        config.skipMovies = 0;
        padPortSetButtons(0xFFFF, 0xFFFF);
        ioReg16(0x104A) = 0;
        ioReg8(0x1040) = 0;
        timing.stickyIrqBits = 0x80;
    }
    std::vector<int> read(uint16_t control, uint8_t command, int count) {
        ioReg16(0x104A) = control;
        ioReg8(0x1040) = command;
        std::vector<int> bytes;
        for (int i = 0; i < count; ++i) bytes.push_back(padPortReadData());
        return bytes;
    }
};

TEST_F(PadPort, ReadsEachPortsButtons) {
    padPortSetButtons(0xFE7F, 0x1234);
    EXPECT_EQ(read(0x1003, 0x42, 5), (std::vector<int>{0x41, 0x5A, 0x7F, 0xFE, 0}));
    EXPECT_EQ(timing.stickyIrqBits, 0x80) << "the request stays after port 1";
    EXPECT_EQ(ioReg8(0x1040), 0) << "the command byte is used up";
    EXPECT_EQ(read(0x3013, 0x43, 5), (std::vector<int>{0x41, 0x5A, 0x34, 0x12, 0}));
    EXPECT_EQ(timing.stickyIrqBits, 0) << "the request ends with port 2";
    // 0x45 and bit 4 of the control value are accepted the same way.
    EXPECT_EQ(read(0x1013, 0x45, 2), (std::vector<int>{0x41, 0x5A}));
}

TEST_F(PadPort, NoCommandOrNoPortGivesZero) {
    EXPECT_EQ(read(0x1003, 0x01, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(read(0x0000, 0x42, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(read(0x2003, 0x42, 1), (std::vector<int>{0}));
}

TEST_F(PadPort, SwitchingPortsEndsTheOtherTransfer) {
    EXPECT_EQ(read(0x1003, 0x42, 2), (std::vector<int>{0x41, 0x5A}));
    EXPECT_EQ(read(0x3003, 0x00, 1), (std::vector<int>{0}));
    EXPECT_EQ(padPort.transferActive1, 0);
    EXPECT_EQ(read(0x1003, 0x00, 1), (std::vector<int>{0})) << "port 1 does not resume";
    EXPECT_EQ(read(0x3003, 0x42, 2), (std::vector<int>{0x41, 0x5A}));
    EXPECT_EQ(read(0x1003, 0x00, 1), (std::vector<int>{0}));
    EXPECT_EQ(padPort.transferActive2, 0);
    EXPECT_EQ(timing.stickyIrqBits, 0x80) << "an abandoned port-2 read does not end the request";
}

TEST_F(PadPort, MovieSkipFramePressesEveryPort1Button) {
    config.skipMovies = 2;
    padPortSetButtons(0xFFFF, 0xFFFF);
    EXPECT_EQ(config.skipMovies, 1u);
    EXPECT_EQ(read(0x1003, 0x42, 4), (std::vector<int>{0x41, 0x5A, 0, 0}));
    EXPECT_EQ(read(0x3003, 0x42, 4), (std::vector<int>{0x41, 0x5A, 0xFF, 0xFF}));
    padPortSetButtons(0xFFFF, 0xFFFF);
    EXPECT_EQ(read(0x1003, 0x42, 4), (std::vector<int>{0x41, 0x5A, 0xFF, 0xFF}));
    config.skipMovies = 0;
}

TEST_F(PadPort, CorruptIndexStaysInsideTheAnswer) {
    padPort.transferActive1 = 1;
    padPort.transferIndex1 = 200;
    ioReg16(0x104A) = 0x1003;
    for (int i = 0; i < 10; ++i) padPortReadData();
    SUCCEED();
}

}  // namespace
