// End to end: the ps1-tests GPU programs run through tavurun, and what they leave in video
// memory is compared with the console's own memory (vram.png) at 5 bits a channel; the
// programs that print their verdicts are compared with what the console printed (psx.log).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/runner_process.h"
#include "tests/support/test_paths.h"

namespace {

struct Program {
    const char* name;
    int width, height;  // compared area from the top left; the whole memory when 0
    bool printsVerdicts;
};

const Program kPrograms[] = {
    {"clipping", 0, 0, false},
    {"clut-cache", 0, 0, false},
    {"lines", 0, 0, false},
    {"quad", 0, 0, false},
    {"rectangles", 0, 0, false},
    {"texture-overflow", 0, 0, false},
    // The reference holds leftovers of earlier programs outside the drawn screen.
    {"transparency", 320, 240, false},
    {"triangle", 0, 0, false},
    {"vram-to-vram-overlap", 0, 0, false},
    {"gp0-e1", -1, -1, true},
    {"gpustat", -1, -1, true},
    {"mask-bit", -1, -1, true},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// The lines program closes its shaded poly-lines with a colour it never sets: the console's
// build found 0x006400D2 on its stack there, ours finds another value. Those two segments are
// left out; the same primitives with the colour filled in are checked in-process.
bool leftOut(const Program& p, int x, int y) {
    if (std::strcmp(p.name, "lines") != 0) return false;
    return (y >= 140 && y <= 172) && (x - y == 10 || x - y == 70);
}

std::string sharedProgram(const std::string& name) { return "testroms/ps1-tests/gpu/" + name + "/" + name; }

// A copy of the program whose header asks for a stack near the top of RAM: the SDK leaves
// the field 0 and relies on the kernel's stack, which the kernel in use may not give.
std::string stackedCopy(const std::string& from, const std::string& to) {
    std::string exe = readFile(from);
    if (exe.size() >= 0x34 && exe[0x30] == 0 && exe[0x31] == 0 && exe[0x32] == 0 && exe[0x33] == 0) {
        const uint32_t stack = 0x801FFFF0;
        std::memcpy(&exe[0x30], &stack, 4);
    }
    std::ofstream(to, std::ios::binary) << exe;
    return to;
}

std::vector<std::string> verdicts(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("pass", 0) == 0) out.push_back("pass");
        else if (line.rfind("fail", 0) == 0) out.push_back("fail");
        else if (line.find("Done.") != std::string::npos) out.push_back("Done.");
    }
    return out;
}

class Ps1TestsGpu : public ::testing::TestWithParam<Program> {};

TEST_P(Ps1TestsGpu, EndsLikeTheConsole) {
    const Program& p = GetParam();
    const std::string base = sharedProgram(p.name);
    if (!sharedAvailable(base + ".exe")) GTEST_SKIP() << "no " << base;
    std::string folder = prepareRunnerFolder(std::string("gpu_ps1tests_") + p.name, defaultIni());
    stackedCopy(sharedDir() + "/" + base + ".exe", folder + "/program.exe");
    RunnerResult r = runRunner(folder, "/BOOTEXE program.exe", {{"TAVU_FRAMES", "60"}, {"TAVU_DUMP", folder}}, 120);
    ASSERT_EQ(r.status, 0) << r.errors;

    const std::string folderOfProgram = sharedDir() + "/testroms/ps1-tests/gpu/" + p.name;
    if (p.width >= 0) {
        PngImage expected;
        ASSERT_TRUE(decodePng(readFile(folderOfProgram + "/vram.png"), expected));
        ASSERT_EQ(expected.width, 1024);
        ASSERT_EQ(expected.height, 512);
        const std::string freeze = readFile(folder + "/gpu.bin");
        const size_t vramAt = 8 + 1024;
        ASSERT_GE(freeze.size(), vramAt + 1024 * 512 * 2) << "no gpu.bin";
        const int w = p.width ? p.width : 1024, h = p.height ? p.height : 512;
        int differ = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (leftOut(p, x, y)) continue;
                uint16_t ours;
                std::memcpy(&ours, &freeze[vramAt + (static_cast<size_t>(y) * 1024 + x) * 2], 2);
                const uint8_t* e = expected.at(x, y);
                const uint16_t theirs = static_cast<uint16_t>((e[0] >> 3) | ((e[1] >> 3) << 5) | ((e[2] >> 3) << 10));
                if ((ours & 0x7FFF) != theirs) {
                    if (differ++ == 0) { firstX = x; firstY = y; }
                }
            }
        }
        EXPECT_EQ(differ, 0) << "pixels differ, the first at " << firstX << "," << firstY;
    }

    if (p.printsVerdicts) {
        const std::string reference = readFile(folderOfProgram + "/psx.log");
        const std::string printed = readFile(folder + "/stdout.txt");
        // Printing goes through the kernel: without it the program prints nothing to compare.
        const std::string title = reference.substr(0, reference.find('\n'));
        if (printed.find(title) == std::string::npos) GTEST_SKIP() << p.name << " printed nothing";
        EXPECT_EQ(verdicts(printed), verdicts(reference));
    }
}

INSTANTIATE_TEST_SUITE_P(Ps1Tests, Ps1TestsGpu, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
