// The 640 x 480 interlaced display: a guest program's picture through the real runner, and
// the field bits programs poll.
#include <gtest/gtest.h>

#include "tests/plugins/gpu/gpu_test_support.h"
#include "tests/plugins/gpu/hardware_renderer_runs.h"
#include "tests/support/png_image.h"
#include "tests/support/runner_process.h"
#include "tests/support/test_paths.h"

using namespace gputest;

namespace {

uint8_t expand(int v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// The same picture from the software and the hardware renderer (the latter at 1x; skipped
// when it was not built or no OpenGL context can be made).
class GpuInterlacePicture : public ::testing::TestWithParam<const char*> {};

TEST_P(GpuInterlacePicture, GuestPictureShowsBothFields) {
    const std::string gpu = GetParam();
    if (!hardwareRendererBuilt(gpu)) GTEST_SKIP() << gpu << " was not built";
    RendererRun r = runWithRenderer("gpu_interlaced_image_" + gpu, gpu, "DazoTNT\\InternalScale=1\n",
                                    guestProgram("gpu_interlaced_image"), 40);
    if (r.noOpenGl) GTEST_SKIP() << "no OpenGL here: " << r.run.errors;
    ASSERT_EQ(r.run.status, 0) << r.run.errors;
    ASSERT_TRUE(r.screenRead) << "no screen.png";
    const PngImage& screen = r.screen;
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    int differ = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = screen.at(x, y);
            differ += p[0] != expand(x / 32) || p[1] != expand(y / 16) || p[2] != expand((x + y) & 31);
        }
    }
    EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, GpuInterlacePicture, ::testing::Values("gpuNuvexSoft", "gpuDazoOpenGL"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(GpuInterlace, FieldBitsAlternateEachField) {
    freshGpu();
    GPUwriteStatus(0x08000027);
    uint32_t s = GPUreadStatus();
    EXPECT_NE(s & (1u << 22), 0u);  // interlaced
    EXPECT_NE(s & (1u << 19), 0u);  // 480 lines
    uint32_t field = s & ((1u << 13) | (1u << 31));
    GPUupdateLace();
    uint32_t next = GPUreadStatus() & ((1u << 13) | (1u << 31));
    EXPECT_NE(next, field);
    GPUupdateLace();
    EXPECT_EQ(GPUreadStatus() & ((1u << 13) | (1u << 31)), field);
    // Not interlaced: bit 13 stays set.
    GPUwriteStatus(0x08000001);
    EXPECT_NE(GPUreadStatus() & (1u << 13), 0u);
    GPUupdateLace();
    EXPECT_NE(GPUreadStatus() & (1u << 13), 0u);
}

}  // namespace
