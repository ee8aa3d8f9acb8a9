// End to end: the public krom CPU test programs run through tavurun with our plug-ins; every
// row must show the green PASS box its picture shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/runner_process.h"
#include "support/test_paths.h"

namespace {

struct Counts {
    int green = 0;  // PASS boxes
    int red = 0;    // FAIL boxes and the red column titles
};

// The pictures and our screen use other shades of the same colours: count by which channel
// stands out.
// Counts over `rows` rows from `first`.
Counts countBoxes(const PngImage& picture, int first, int rows) {
    Counts c;
    for (int y = first; y < first + rows && y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[1] > 96 && p[0] < 48 && p[2] < 48) ++c.green;
            if (p[0] > 96 && p[1] < 48 && p[2] < 48) ++c.red;
        }
    return c;
}

TEST(CpuKrom, EveryRowPasses) {
    const std::string root = sharedDir() + "/testroms/krom/CPUTest/CPU";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no krom CPU test programs";
    std::vector<std::filesystem::path> programs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".exe") programs.push_back(entry.path());
    ASSERT_FALSE(programs.empty());
    for (const auto& exe : programs) {
        const std::string name = exe.stem().string();
        std::string folder = prepareRunnerFolder("cpu_krom_" + name, defaultIni());
        RunnerResult r = runRunner(folder, "/BOOTEXE " + exe.string(), {{"TAVU_FRAMES", "30"}, {"TAVU_DUMP", folder}}, 60);
        ASSERT_EQ(r.status, 0) << name << ": " << r.errors;
        PngImage expected, got;
        ASSERT_TRUE(decodePng(readFile(exe.parent_path().string() + "/" + name + ".png"), expected)) << name;
        ASSERT_TRUE(decodePng(readFile(folder + "/screen.png"), got)) << name;
        Counts want = countBoxes(expected, 0, expected.height);
        EXPECT_GT(want.green, 0) << name;
        // The pictures leave out the first lines of the frame: find where ours lines up.
        Counts have;
        for (int first = 0; first + expected.height <= got.height; ++first) {
            have = countBoxes(got, first, expected.height);
            if (have.green == want.green && have.red == want.red) break;
        }
        EXPECT_EQ(have.green, want.green) << name << ": PASS boxes differ";
        EXPECT_EQ(have.red, want.red) << name << ": a FAIL box shows";
    }
}

}  // namespace
