// The plug-in as the runner sees it: exports of the built library, presenting through the
// host window, DMA lists, saved-state blocks, screen pictures and settings.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugins/gpu/dma_chain.h"
#include "plugins/gpu/present.h"
#include "plugins/gpu/settings.h"
#include "tests/plugins/gpu/gpu_test_support.h"
#include "tests/support/test_paths.h"

using namespace gputest;

namespace {

struct FakeHost {
    TavuHostWindow window{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0, frames = 0;
    FakeHost() {
        window.version = TAVU_HOST_WINDOW_VERSION;
        window.automation = 1;
        window.context = this;
        window.presentFrame = [](void* c, const uint32_t* p, int w, int h) {
            auto* self = static_cast<FakeHost*>(c);
            self->pixels.assign(p, p + static_cast<size_t>(w) * h);
            self->width = w;
            self->height = h;
            ++self->frames;
        };
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class GpuPlugin : public ::testing::Test {
protected:
    void SetUp() override { freshGpu(); }
    void TearDown() override { GPUclose(); }
};

TEST(GpuLibrary, ExportsEveryEntryPoint) {
    std::string path = distDir() + "/Plugins/gpuNuvexSoft.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"PSEgetLibType", "PSEgetLibName", "PSEgetLibVersion", "GPUinit", "GPUshutdown",
                           "GPUopen", "GPUclose", "GPUreadStatus", "GPUreadData", "GPUwriteStatus",
                           "GPUwriteData", "GPUdmaChain", "GPUwriteDataMem", "GPUreadDataMem", "GPUupdateLace",
                           "GPUfreeze", "GPUgetScreenPic", "GPUshowScreenPic", "GPUconfigure"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    auto type = reinterpret_cast<PSEgetLibTypeFn>(dlsym(lib, "PSEgetLibType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type(), static_cast<uint32_t>(TAVU_LT_GPU));
    // Drawing through the library reaches the presented frame.
    auto init = reinterpret_cast<GPUinitFn>(dlsym(lib, "GPUinit"));
    auto open = reinterpret_cast<GPUopenFn>(dlsym(lib, "GPUopen"));
    auto status = reinterpret_cast<GPUwriteStatusFn>(dlsym(lib, "GPUwriteStatus"));
    auto data = reinterpret_cast<GPUwriteDataFn>(dlsym(lib, "GPUwriteData"));
    auto lace = reinterpret_cast<GPUupdateLaceFn>(dlsym(lib, "GPUupdateLace"));
    auto close = reinterpret_cast<GPUcloseFn>(dlsym(lib, "GPUclose"));
    FakeHost host;
    init();
    open(&host.window);
    for (uint32_t w : {0x00000000u, 0x03000000u, 0x08000001u}) status(w);
    for (uint32_t w : {0x0200F800u, 0u, xy(320, 240)}) data(w);
    lace();
    close();
    ASSERT_EQ(host.frames, 1);
    EXPECT_EQ(host.width, 320);
    EXPECT_EQ(host.height, 240);
    EXPECT_EQ(host.at(100, 100), 0x00FF00u);
    dlclose(lib);
}

TEST_F(GpuPlugin, PresentsTheDisplayAreaInItsMode) {
    FakeHost host;
    GPUopen(&host.window);
    gp0({0x020000F8, xy(0, 0), xy(1023, 511)});
    gp0({0x0200F800, xy(512, 256), xy(16, 1)});
    struct Case { uint32_t mode; uint32_t range; int w, h; };
    const Case cases[] = {
        {0x00, 0x07040010, 256, 240}, {0x01, 0x07040010, 320, 240}, {0x40, 0x07040010, 368, 240},
        {0x02, 0x07040010, 512, 240}, {0x27, 0x07040010, 640, 480}, {0x01, 0x07000000, 320, 240}, {0x09, 0x07000000 | (291u << 10) | 35u, 320, 256},
        {0x01, 0x07000000 | (240u << 10) | 16u, 320, 224},
    };
    GPUwriteStatus(0x03000000);
    for (const Case& c : cases) {
        GPUwriteStatus(0x08000000 | c.mode);
        GPUwriteStatus(c.range);
        GPUupdateLace();
        EXPECT_EQ(host.width, c.w) << std::hex << c.mode;
        EXPECT_EQ(host.height, c.h) << std::hex << c.mode;
    }
    // Display start picks the area; disabled display shows black.
    GPUwriteStatus(0x05000000 | (256u << 10) | 512u);
    GPUupdateLace();
    EXPECT_EQ(host.at(0, 0), 0x00FF00u);
    EXPECT_EQ(host.at(16, 0), 0xFF0000u);
    GPUwriteStatus(0x03000001);
    GPUupdateLace();
    EXPECT_EQ(host.at(0, 0), 0u);
}

TEST_F(GpuPlugin, TwentyFourBitDisplay) {
    FakeHost host;
    GPUopen(&host.window);
    // Two pixels: (0x11,0x22,0x33) and (0x44,0x55,0x66) as bytes in video memory.
    gp0({0xA0000000, xy(0, 0), xy(4, 1), 0x33221122u & 0xFFFFFFFF, 0x66554433u});
    gp0({0xA0000000, xy(0, 0), xy(4, 1)});
    GPUwriteData(0x44332211);
    GPUwriteData(0x00006655);
    GPUwriteStatus(0x03000000);
    GPUwriteStatus(0x08000011);
    GPUupdateLace();
    EXPECT_EQ(host.at(0, 0), 0x112233u);
    EXPECT_EQ(host.at(1, 0), 0x445566u);
}

TEST_F(GpuPlugin, ScreenPicturesTakenAndShown) {
    FakeHost host;
    GPUopen(&host.window);
    GPUwriteStatus(0x03000000);
    GPUwriteStatus(0x08000001);
    gp0({0x020000F8, xy(0, 0), xy(320, 120), 0x02F80000, xy(0, 120), xy(320, 120)});
    std::vector<uint8_t> pic(TAVU_SCREEN_PIC_SIZE, 0xAA);
    GPUgetScreenPic(pic.data());
    EXPECT_EQ(pic[0], 0);      // blue
    EXPECT_EQ(pic[2], 0xFF);   // red: top row comes first
    size_t last = (95 * 128 + 127) * 3;
    EXPECT_EQ(pic[last], 0xFF);
    EXPECT_EQ(pic[last + 2], 0);

    std::vector<uint8_t> overlay(TAVU_SCREEN_PIC_SIZE, 0);
    for (size_t i = 0; i < overlay.size(); i += 3) overlay[i + 1] = 0x80;  // green
    GPUshowScreenPic(overlay.data());
    GPUupdateLace();
    EXPECT_EQ(host.at(0, 0), 0x008000u);
    EXPECT_EQ(host.at(127, 95), 0x008000u);
    EXPECT_EQ(host.at(128, 0), 0xFF0000u);
    GPUshowScreenPic(nullptr);
    GPUupdateLace();
    EXPECT_EQ(host.at(0, 0), 0xFF0000u);
}

TEST_F(GpuPlugin, DmaChainWalksListsAndStopsOnBadOnes) {
    std::vector<uint32_t> ram(nuvex::kMainRamBytes / 4, 0);
    auto rect = [&](uint32_t at, uint32_t next, int x) {
        ram[at / 4] = (2u << 24) | next;
        ram[at / 4 + 1] = 0x6800001F;
        ram[at / 4 + 2] = xy(x, 0);
    };
    rect(0x100, 0x200, 1);
    ram[0x200 / 4] = 0x000300;  // empty entry
    rect(0x300, 0xFFFFFF, 2);
    EXPECT_EQ(nuvex::walkDmaChain(ram.data(), 0x100), 3u);
    EXPECT_NE(px(1, 0), 0);
    EXPECT_NE(px(2, 0), 0);

    // A loop stops after each entry ran once.
    freshGpu();
    rect(0x400, 0x500, 3);
    rect(0x500, 0x400, 4);
    EXPECT_EQ(nuvex::walkDmaChain(ram.data(), 0x400), 2u);
    EXPECT_NE(px(4, 0), 0);
    // Links and starts beyond RAM wrap inside it; an entry at the very end wraps its words.
    ram[0x1FFFFC / 4] = (2u << 24) | 0xFFFFFF;
    ram[0] = 0x6800001F;
    ram[1] = xy(5, 0);
    EXPECT_EQ(GPUdmaChain(ram.data(), 0xFFFFFFFC), 0);
    EXPECT_NE(px(5, 0), 0);
    ram[0x600 / 4] = 0x7FFFF0;  // points outside RAM: masked to 0x1FFFF0
    ram[0x1FFFF0 / 4] = 0xFFFFFF;
    EXPECT_EQ(nuvex::walkDmaChain(ram.data(), 0x600), 2u);
    // A self-loop of empty entries ends at once.
    ram[0x700 / 4] = 0x000700;
    EXPECT_EQ(nuvex::walkDmaChain(ram.data(), 0x700), 1u);
    EXPECT_EQ(nuvex::walkDmaChain(nullptr, 0), 0u);
}

TEST_F(GpuPlugin, FreezeRoundTrip) {
    GPUwriteStatus(0x03000000);
    GPUwriteStatus(0x08000009);
    GPUwriteStatus(0x05000000 | (16u << 10) | 64u);
    GPUwriteStatus(0x04000002);
    gp0({0xE1000000 | 0x20F, 0xE2000421, 0xE3000000 | (10u << 10) | 10u, 0xE4000000 | (50u << 10) | 50u,
         0xE5000000 | 5u, 0xE6000001});
    gp0({0x6800001F, xy(12, 12)});
    auto block = std::make_unique<GpuFreeze>();
    block->version = 1;
    ASSERT_EQ(GPUfreeze(1, block.get()), 1);
    const uint32_t statusBefore = GPUreadStatus();
    EXPECT_EQ(block->status, statusBefore);
    EXPECT_EQ(block->control[0x08], 0x08000009u);
    std::vector<uint16_t> vramBefore(nuvex::gpu.vram, nuvex::gpu.vram + 1024 * 512);

    GPUinit();
    GPUwriteStatus(0);
    ASSERT_EQ(GPUfreeze(0, block.get()), 1);
    EXPECT_EQ(GPUreadStatus(), statusBefore);
    EXPECT_TRUE(std::equal(vramBefore.begin(), vramBefore.end(), nuvex::gpu.vram));
    // The drawing environment came back: area clip, offset and mask bit.
    gp0({0x60FFFFFF, xy(-20, -20), xy(100, 100)});
    EXPECT_EQ(px(9, 9), 0);
    EXPECT_EQ(px(10, 10), 0xFFFF);
    EXPECT_EQ(px(50, 50), 0xFFFF);
    EXPECT_EQ(px(51, 50), 0);

    block->version = 7;
    EXPECT_EQ(GPUfreeze(0, block.get()), 0);
    EXPECT_EQ(GPUfreeze(0, nullptr), 0);
}

TEST(GpuSettings, ReadsTheSettingsFileLayout) {
    std::string dir = scratchDir("gpu_settings");
    std::string path = dir + "/plugins.ini";
    {
        std::ofstream f(path);
        f << "[PAD]\nXaltor\\Cross=88\n[GPU]\nDazoSoft\\ResX=640\ndazosoft\\RESY=480\nDazoSoft\\WindowMode=0\n"
             "DazoSoft\\FilterType=4\nDazoSoft\\UseFrameLimit=0\nDazoD3D\\ResX=1024\n";
    }
    nuvex::GpuSettings s = nuvex::loadSettings(path);
    EXPECT_EQ(s.resX, 640);
    EXPECT_EQ(s.resY, 480);
    EXPECT_EQ(s.windowMode, 0);
    EXPECT_EQ(s.filterType, 4);
    EXPECT_EQ(s.useFrameLimit, 0);
    EXPECT_EQ(s.frameLimit, 2);  // absent: default
    nuvex::GpuSettings missing = nuvex::loadSettings(dir + "/none.ini");
    EXPECT_EQ(missing.resX, 400);
    EXPECT_EQ(missing.useFrameLimit, 1);
    std::string v;
    EXPECT_TRUE(nuvex::iniLookup("[General]\nA=1\n[GPU\\DazoSoft]\nResX = 320\n", "GPU/DazoSoft/ResX", v));
    EXPECT_EQ(v, "320");
    EXPECT_TRUE(nuvex::iniLookup("[General]\nA=1\n", "a", v));
    EXPECT_FALSE(nuvex::iniLookup("ResX=1\n", "GPU/DazoSoft/ResX", v));
}

TEST(GpuPresent, SmoothScalingAndScreenshots) {
    nuvex::Frame in;
    in.width = 2;
    in.height = 1;
    in.pixels = {0x000000, 0xFFFFFF};
    nuvex::Frame out;
    nuvex::scaleBilinear(in, out, 4, 2);
    EXPECT_EQ(out.pixels[0], 0u);
    EXPECT_EQ(out.pixels[3], 0xFFFFFFu);
    uint32_t mid = out.pixels[1] & 0xFF;
    EXPECT_GT(mid, 0x20u);
    EXPECT_LT(mid, 0x80u);
    std::string dir = scratchDir("gpu_snap");
    std::string first = nuvex::saveScreenshot(in, dir);
    std::string second = nuvex::saveScreenshot(in, dir);
    EXPECT_EQ(first, dir + "/NuvexSoft_000.png");
    EXPECT_EQ(second, dir + "/NuvexSoft_001.png");
    std::ifstream f(first, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

// Random word streams through both ports: everything stays inside video memory.
TEST(GpuFuzz, RandomCommandStreamsNeverEscape) {
    std::mt19937 rng(1234);
    std::vector<uint32_t> ram(nuvex::kMainRamBytes / 4);
    for (int round = 0; round < 40; ++round) {
        freshGpu();
        for (int i = 0; i < 2000; ++i) {
            uint32_t w = rng();
            uint32_t pick = rng() % 16;
            if (pick == 0) {
                GPUwriteStatus(w);
            } else if (pick == 1) {
                GPUreadData();
            } else if (pick < 5) {
                // Commands with small coordinates so that drawing is bounded in time.
                GPUwriteData((w & 0xFF000000u) | (rng() & 0xFFFFFF));
                for (int k = 0; k < 12; ++k) GPUwriteData(rng() & 0x00FF00FFu);
            } else {
                GPUwriteData(w);
            }
        }
        for (uint32_t& word : ram) word = rng() & 0x03FFFFFFu;
        GPUdmaChain(ram.data(), rng());
        GPUreadStatus();
    }
    SUCCEED();
}

}  // namespace
