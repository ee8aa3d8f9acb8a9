// End to end: the hardware renderer gpuDazoOpenGL (and its second name gpuDazoD3D) against the
// software renderer gpuNuvexSoft, both through the real tavurun in automation mode. Every case
// skips when the library was not built or no OpenGL context can be made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/plugins/gpu/hardware_renderer_runs.h"
#include "tests/support/png_image.h"
#include "tests/support/runner_process.h"
#include "tests/support/test_paths.h"

namespace {

// A picture at `scale` times the size of `base`, each scale x scale block averaged back to one
// pixel, against `base`: mean absolute channel difference and the share of pixels with a
// channel off by more than 16 (of 255).
struct Downscaled {
    double meanDifference = 0;
    double differingShare = 0;
};

Downscaled compareDownscaled(const PngImage& base, const PngImage& big, int scale) {
    Downscaled d;
    long long sum = 0, differing = 0;
    const int area = scale * scale;
    for (int y = 0; y < base.height; ++y) {
        for (int x = 0; x < base.width; ++x) {
            bool off = false;
            for (int k = 0; k < 3; ++k) {
                int total = 0;
                for (int j = 0; j < scale; ++j)
                    for (int i = 0; i < scale; ++i) total += big.at(x * scale + i, y * scale + j)[k];
                const int diff = std::abs((total + area / 2) / area - base.at(x, y)[k]);
                sum += diff;
                off = off || diff > 16;
            }
            differing += off;
        }
    }
    const double pixels = static_cast<double>(base.width) * base.height;
    d.meanDifference = static_cast<double>(sum) / (pixels * 3);
    d.differingShare = static_cast<double>(differing) / pixels;
    return d;
}

// Pixels of two pictures of one size that are not exactly equal.
long long differentPixels(const PngImage& a, const PngImage& b) {
    long long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
    return n;
}

struct KromProgram {
    const char* path;  // under testroms/krom, without .exe
};

// The programs of the krom picture test.
const KromProgram kKrom[] = {
    {"HelloWorld/16BPP/HelloWorld16BPP"},
    {"GPU/16BPP/MemoryTransfer/MemoryTransfer16BPP"},
    {"GPU/16BPP/RenderRectangle/RenderRectangle16BPP"},
    {"GPU/16BPP/RenderTextureRectangle/CLUT4BPP/RenderTextureRectangleCLUT4BPP"},
    {"GPU/16BPP/RenderLine/RenderLine16BPP"},
    {"GPU/16BPP/RenderPolygon/RenderPolygon16BPP"},
    {"GPU/16BPP/RenderTexturePolygon/15BPP/RenderTexturePolygon15BPP"},
};

void PrintTo(const KromProgram& p, std::ostream* os) { *os << p.path; }

std::string lastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class HardwareKrom : public ::testing::TestWithParam<KromProgram> {};

// 1x: the same rules drawn by OpenGL give the software renderer's picture and memory exactly
// (every pixel of screen.png equal, every word of the freeze block's VRAM equal). 4x with
// dithering kept: VRAM is still drawn at 1x and identical; the picture, averaged over each 4 x 4
// block, stays within a small tolerance (edges and gradients are sampled finer).
TEST_P(HardwareKrom, SameMemoryAndPictureAsSoftware) {
    if (!hardwareRendererBuilt("gpuDazoOpenGL")) GTEST_SKIP() << "gpuDazoOpenGL was not built";
    const std::string base = std::string("testroms/krom/") + GetParam().path;
    if (!sharedAvailable(base + ".exe")) GTEST_SKIP() << "no " << base;
    const std::string exe = sharedDir() + "/" + base + ".exe";
    const std::string name = "hw_krom_" + lastPart(base);

    RendererRun soft = runWithRenderer(name + "_soft", "gpuNuvexSoft", "", exe, 30);
    RendererRun gl1 = runWithRenderer(name + "_gl1", "gpuDazoOpenGL", "DazoTNT\\InternalScale=1\n", exe, 30);
    if (gl1.noOpenGl) GTEST_SKIP() << "no OpenGL here: " << gl1.run.errors;
    RendererRun gl4 = runWithRenderer(name + "_gl4", "gpuDazoOpenGL",
                                      "DazoTNT\\InternalScale=4\nDazoTNT\\DrawDither=1\n", exe, 30);
    for (const RendererRun* r : {&soft, &gl1, &gl4}) {
        ASSERT_EQ(r->run.status, 0) << r->run.folder << "\n" << r->run.errors;
        ASSERT_TRUE(r->screenRead) << "no screen.png in " << r->run.folder;
        ASSERT_EQ(r->vram.size(), kVramBytes) << "no gpu.bin in " << r->run.folder;
    }

    EXPECT_EQ(firstVramDifference(soft.vram, gl1.vram), "") << "1x";
    ASSERT_EQ(gl1.screen.width, soft.screen.width);
    ASSERT_EQ(gl1.screen.height, soft.screen.height);
    EXPECT_EQ(differentPixels(soft.screen, gl1.screen), 0) << "1x picture";

    EXPECT_EQ(firstVramDifference(soft.vram, gl4.vram), "") << "4x";
    ASSERT_EQ(gl4.screen.width, soft.screen.width * 4);
    ASSERT_EQ(gl4.screen.height, soft.screen.height * 4);
    Downscaled d = compareDownscaled(soft.screen, gl4.screen, 4);
    EXPECT_LE(d.meanDifference, kMeanDifferenceAt4x);
    EXPECT_LE(d.differingShare, kDifferingShareAt4x);
    std::printf("%s at 4x: mean channel difference %.3f, %.4f of pixels differ\n", lastPart(base).c_str(),
                d.meanDifference, d.differingShare);
}

INSTANTIATE_TEST_SUITE_P(Krom, HardwareKrom, ::testing::ValuesIn(kKrom),
                         [](const ::testing::TestParamInfo<KromProgram>& info) { return lastPart(info.param.path); });

// The second name is the same renderer reading its own settings group: the DazoTNT group
// asks for 4x here and must be ignored.
TEST(HardwareSecondName, D3dNameDrawsLikeOpenGl) {
    if (!hardwareRendererBuilt("gpuDazoOpenGL") || !hardwareRendererBuilt("gpuDazoD3D"))
        GTEST_SKIP() << "gpuDazoOpenGL or gpuDazoD3D was not built";
    const std::string base = "testroms/krom/GPU/16BPP/RenderPolygon/RenderPolygon16BPP";
    if (!sharedAvailable(base + ".exe")) GTEST_SKIP() << "no " << base;
    const std::string exe = sharedDir() + "/" + base + ".exe";
    RendererRun gl = runWithRenderer("hw_d3d_gl", "gpuDazoOpenGL", "DazoTNT\\InternalScale=1\n", exe, 30);
    if (gl.noOpenGl) GTEST_SKIP() << "no OpenGL here: " << gl.run.errors;
    RendererRun d3d = runWithRenderer("hw_d3d_d3d", "gpuDazoD3D",
                                      "DazoTNT\\InternalScale=4\nDazoD3D\\InternalScale=1\n", exe, 30);
    ASSERT_EQ(gl.run.status, 0) << gl.run.errors;
    ASSERT_EQ(d3d.run.status, 0) << d3d.run.errors;
    ASSERT_TRUE(gl.screenRead && d3d.screenRead);
    EXPECT_EQ(firstVramDifference(gl.vram, d3d.vram), "");
    ASSERT_EQ(d3d.screen.width, gl.screen.width);
    ASSERT_EQ(d3d.screen.height, gl.screen.height);
    EXPECT_EQ(differentPixels(gl.screen, d3d.screen), 0);
}

// Programs that read video memory back (GPUREAD after copies to the CPU, status and version
// queries) and print or leave what they read. The two renderers are compared with each other:
// the same printed text, word for word the same memory. Left out: bandwidth and benchmark
// print timings, animated-triangle only animates.
const char* const kReadBack[] = {"clipping", "clut-cache", "gp0-e1",    "gpustat",  "lines",
                                 "mask-bit", "quad",       "rectangles", "texture-overflow", "transparency",
                                 "triangle", "version-detect", "vram-to-vram-overlap"};

class HardwareReadBack : public ::testing::TestWithParam<const char*> {};

TEST_P(HardwareReadBack, SamePrintedTextAndMemory) {
    if (!hardwareRendererBuilt("gpuDazoOpenGL")) GTEST_SKIP() << "gpuDazoOpenGL was not built";
    const std::string name = GetParam();
    const std::string base = "testroms/ps1-tests/gpu/" + name + "/" + name;
    if (!sharedAvailable(base + ".exe")) GTEST_SKIP() << "no " << base;
    RendererRun soft = runPs1Test("hw_ps1_" + name + "_soft", "gpuNuvexSoft", sharedDir() + "/" + base + ".exe");
    RendererRun gl = runPs1Test("hw_ps1_" + name + "_gl", "gpuDazoOpenGL", sharedDir() + "/" + base + ".exe");
    if (gl.noOpenGl) GTEST_SKIP() << "no OpenGL here: " << gl.run.errors;
    ASSERT_EQ(soft.run.status, 0) << soft.run.errors;
    ASSERT_EQ(gl.run.status, 0) << gl.run.errors;
    ASSERT_EQ(soft.vram.size(), kVramBytes);
    ASSERT_EQ(gl.vram.size(), kVramBytes);
    EXPECT_EQ(readFile(gl.run.folder + "/stdout.txt"), readFile(soft.run.folder + "/stdout.txt"));
    EXPECT_EQ(firstVramDifference(soft.vram, gl.vram), "");
}

INSTANTIATE_TEST_SUITE_P(Ps1Tests, HardwareReadBack, ::testing::ValuesIn(kReadBack),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// No OpenGL at all (no EGL vendor library): the runner ends by itself, names the software
// renderer, and neither crashes nor waits.
TEST(HardwareWithoutOpenGl, EndsWithAClearMessage) {
    if (!hardwareRendererBuilt("gpuDazoOpenGL")) GTEST_SKIP() << "gpuDazoOpenGL was not built";
    const std::string base = "testroms/krom/HelloWorld/16BPP/HelloWorld16BPP";
    std::string exe = sharedAvailable(base + ".exe") ? sharedDir() + "/" + base + ".exe" : guestProgram("gpu_interlaced_image");
    RendererRun r = runWithRenderer("hw_no_opengl", "gpuDazoOpenGL", "", exe, 30,
                                    {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent"}});
    EXPECT_EQ(r.run.status, 1) << r.run.errors;  // not 0, not a timeout (124), not a signal
    EXPECT_NE(r.run.errors.find("gpuNuvexSoft"), std::string::npos) << r.run.errors;
    EXPECT_NE(r.run.errors.find("could not start"), std::string::npos) << r.run.errors;
    EXPECT_NE(r.run.log.find("GPUopen failed"), std::string::npos) << r.run.log;
}

}  // namespace
