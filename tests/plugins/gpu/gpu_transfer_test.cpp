// Copies between the CPU and video memory and inside video memory.
#include <gtest/gtest.h>

#include <vector>

#include "tests/plugins/gpu/gpu_test_support.h"

using namespace gputest;

namespace {

class GpuTransfer : public ::testing::Test {
protected:
    void SetUp() override { freshGpu(); }
};

TEST_F(GpuTransfer, UploadDownloadRoundTripWrapsAtTheEdges) {
    // 3 x 3 at the bottom-right corner: wraps to column 0 and row 0; 9 pixels in 5 words.
    const uint16_t pixels[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    // A 3 x 3 upload at (1022, 510) covers rows 510, 511 and 0 and columns 1022, 1023 and 0. Nine
    // pixels need five words, and the last halfword is padding.
    gp0({0xA0000000, xy(1022, 510), xy(3, 3)});
    // The low half of each word is the earlier pixel, so pixels[0] lands at (1022, 510).
    for (int i = 0; i < 10; i += 2) GPUwriteData(pixels[i] | (uint32_t(pixels[i + 1]) << 16));
    EXPECT_EQ(px(1022, 510), 1);
    EXPECT_EQ(px(1023, 510), 2);
    EXPECT_EQ(px(0, 510), 3);
    // The ninth pixel has moved on two rows and two columns: 510 + 2 wraps to row 0 and 1022 + 2
    // wraps to column 0.
    EXPECT_EQ(px(0, 0), 9);
    // The word after the copy is a command again.
    gp0({0x6800001F, xy(50, 50)});
    // A red byte of 0x1F becomes 31 >> 3 = 3 in the 15-bit pixel.
    EXPECT_EQ(px(50, 50), rgb15(3, 0, 0));

    EXPECT_EQ(GPUreadStatus() & (1u << 27), 0u);
    gp0({0xC0000000, xy(1022, 510), xy(3, 3)});
    EXPECT_NE(GPUreadStatus() & (1u << 27), 0u);
    std::vector<uint16_t> back;
    for (int i = 0; i < 5; ++i) {
        uint32_t w = GPUreadData();
        back.push_back(static_cast<uint16_t>(w));
        back.push_back(static_cast<uint16_t>(w >> 16));
    }
    EXPECT_EQ(GPUreadStatus() & (1u << 27), 0u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(back[i], pixels[i]) << i;
}

TEST_F(GpuTransfer, SizeZeroMeansTheWholeWidth) {
    // A width of 0 stands for 1024, so one row needs 1024 / 2 = 512 words.
    gp0({0xA0000000, xy(0, 7), xy(0, 1)});
    for (int i = 0; i < 512; ++i) GPUwriteData(0x00050005);
    EXPECT_EQ(px(0, 7), 5);
    EXPECT_EQ(px(1023, 7), 5);
    gp0({0x6800001F, xy(3, 3)});
    EXPECT_EQ(px(3, 3), rgb15(3, 0, 0));
}

TEST_F(GpuTransfer, UploadHonoursMaskSettings) {
    setPx(1, 0, 0x8123);
    // E6 with both bits set forces bit 15 on written pixels and skips pixels that already have it.
    // (0, 0) becomes 0x0011 | 0x8000, while (1, 0) keeps 0x8123.
    gp0({0xE6000003, 0xA0000000, xy(0, 0), xy(2, 1), 0x00220011});
    EXPECT_EQ(px(0, 0), 0x8011);
    EXPECT_EQ(px(1, 0), 0x8123);
}

TEST_F(GpuTransfer, CommandBufferResetAbortsAnUpload) {
    gp0({0xA0000000, xy(0, 0), xy(16, 16), 0x00010001});
    // Only one word of the 16 x 16 upload has arrived, so pixels (0, 0) and (1, 0) are written.
    // After the reset, the next word is parsed as a command again.
    GPUwriteStatus(0x01000000);
    gp0({0x6800001F, xy(40, 40)});
    EXPECT_EQ(px(40, 40), rgb15(3, 0, 0));
    EXPECT_EQ(px(2, 0), 0);
}

TEST_F(GpuTransfer, VramToVramCopyOverlappingAndWrapping) {
    for (int x = 0; x < 8; ++x) setPx(x, 0, static_cast<uint16_t>(x + 1));
    // Source and destination overlap by six pixels. The result must be as if every source pixel
    // were read before any write.
    gp0({0x80000000, xy(0, 0), xy(2, 0), xy(8, 1)});
    for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x + 2, 0), x + 1);
    // Row 0 now holds 1, 2, 1, 2, ..., 8, so (3, 511) gets source x = 7, which is 6. Source row 1
    // is all zero and wraps onto row 0's columns 1020-1023 and 0-3, while (4, 0) keeps its 3.
    gp0({0x80000000, xy(0, 0), xy(1020, 511), xy(8, 2)});
    EXPECT_EQ(px(1020, 511), 1);
    EXPECT_EQ(px(3, 511), 6);
    EXPECT_EQ(px(0, 0), 0);  // the second row wrapped to row 0
    EXPECT_EQ(px(4, 0), 3);
}

TEST_F(GpuTransfer, BlockWriteAndReadEntryPoints) {
    std::vector<uint32_t> words = {0xA0000000, xy(10, 10), xy(4, 1), 0x00020001, 0x00040003};
    // The command and both data words arrive in one block: 4 pixels need 2 words.
    GPUwriteDataMem(words.data(), static_cast<int>(words.size()));
    gp0({0xC0000000, xy(10, 10), xy(4, 1)});
    uint32_t out[2] = {};
    GPUreadDataMem(out, 2);
    EXPECT_EQ(out[0], 0x00020001u);
    EXPECT_EQ(out[1], 0x00040003u);
}

}  // namespace
