// The public krom CPU test programs (../shared/testroms/krom/CPUTest/CPU): each runs one
// instruction over a table of operands and draws a green PASS or a red FAIL box per row
// into the Test column. The GPU here is only a record of the program's CPU-to-VRAM copies
// (all these programs draw that way), so the verdict does not depend on a renderer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cpu_test_machine.h"

namespace {

using namespace cputest;

std::vector<uint32_t> gp0Words;
void recordGp0(uint32_t word) { gp0Words.push_back(word); }
void ignoreGp1(uint32_t) {}
uint32_t readyStatus() { return 0x1C000000; }  // ready for commands, VRAM transfers and DMA
uint32_t noData() { return 0; }

// 1024 x 512 halfwords, rebuilt from the recorded copies (GP0 0xA0).
std::vector<uint16_t> replayCopies() {
    std::vector<uint16_t> vram(1024 * 512, 0);
    size_t i = 0;
    while (i < gp0Words.size()) {
        uint32_t command = gp0Words[i] >> 24;
        if (command == 0xA0 && i + 2 < gp0Words.size()) {
            uint32_t x = gp0Words[i + 1] & 0x3FF, y = (gp0Words[i + 1] >> 16) & 0x1FF;
            uint32_t w = gp0Words[i + 2] & 0xFFFF, h = gp0Words[i + 2] >> 16;
            i += 3;
            size_t pixels = static_cast<size_t>(w) * h;
            for (size_t k = 0; k < pixels && i + k / 2 < gp0Words.size(); ++k) {
                uint32_t word = gp0Words[i + k / 2];
                uint16_t pixel = (k & 1) ? static_cast<uint16_t>(word >> 16) : static_cast<uint16_t>(word);
                vram[((y + k / w) & 511) * 1024 + ((x + k % w) & 1023)] = pixel;
            }
            i += (pixels + 1) / 2;
        } else {
            i += command == 0x02 ? 3 : 1;
        }
    }
    return vram;
}

std::vector<std::filesystem::path> kromCpuPrograms() {
    std::vector<std::filesystem::path> programs;
    std::filesystem::path dir = std::filesystem::path(sharedDir()) / "testroms/krom/CPUTest/CPU";
    if (!std::filesystem::exists(dir)) return programs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().extension() == ".exe") programs.push_back(entry.path());
    std::sort(programs.begin(), programs.end());
    return programs;
}

class KromCpuPrograms : public CpuMachine {
protected:
    bool load(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.size() <= 0x800) return false;
        uint32_t pc, dest;
        std::memcpy(&pc, data.data() + 0x10, 4);
        std::memcpy(&dest, data.data() + 0x18, 4);
        dest &= 0x1FFFFF;
        std::memcpy(MainRam + dest, data.data() + 0x800, std::min<size_t>(data.size() - 0x800, kMainRamSize - dest));
        cpu.pc = pc;
        cpu.gpr[29] = 0x801FFF00;
        return true;
    }
};

TEST_F(KromCpuPrograms, EveryRowShowsPass) {
    auto programs = kromCpuPrograms();
    if (programs.empty()) GTEST_SKIP() << "krom CPU tests not found under " << sharedDir();
    constexpr uint16_t kRed = 0x001F, kGreen = 0x0200;  // FAIL and PASS boxes
    for (const auto& path : programs) {
        SetUp();
        gpuPlugin.GPUwriteData = recordGp0;
        gpuPlugin.GPUwriteStatus = ignoreGp1;
        gpuPlugin.GPUreadStatus = readyStatus;
        gpuPlugin.GPUreadData = noData;
        gp0Words.clear();
        ASSERT_TRUE(load(path)) << path;
        EXPECT_EQ(run(3), RunEnd::FrameLimit) << path << ": " << lastMessage();
        std::vector<uint16_t> vram = replayCopies();
        // The Test column, below the red header row.
        int red = 0, green = 0;
        for (int y = 16; y < 240; ++y) {
            for (int x = 256; x < 320; ++x) {
                uint16_t pixel = vram[y * 1024 + x] & 0x7FFF;
                red += pixel == kRed;
                green += pixel == kGreen;
            }
        }
        EXPECT_EQ(red, 0) << path.filename() << " shows FAIL rows";
        EXPECT_GT(green, 0) << path.filename() << " shows no PASS row";
    }
}

}  // namespace
