// Guest programs that write and read random values of every width at every hardware
// register, run through the real runner and our plug-ins: the machine may stop itself
// (a fatal emulation error, or the CD-ROM DMA's size exit), but the runner never crashes,
// hangs or touches memory it does not own (the sanitizer build runs the same test).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/runner_process.h"
#include "support/test_paths.h"

namespace {

TEST(HostileProgram, RandomRegisterTrafficNeverBreaksTheRunner) {
    const std::string original = readFile(guestProgram("bus_hammer"));
    ASSERT_GT(original.size(), 0x808u);
    const uint32_t marker = 0x5EED5EED;
    const size_t at = original.find(std::string(reinterpret_cast<const char*>(&marker), 4));
    ASSERT_NE(at, std::string::npos);
    for (uint32_t seed : {1u, 2u, 3u, 0xC0FFEEu, 0xDEADBEEFu, 12345u, 777u, 0x80000000u}) {
        std::string folder = prepareRunnerFolder("hostile_" + std::to_string(seed), defaultIni());
        std::string program = original;
        std::memcpy(&program[at], &seed, 4);
        std::ofstream(folder + "/hammer.exe", std::ios::binary) << program;
        RunnerResult r = runRunner(folder, "/BOOTEXE hammer.exe", {{"TAVU_FRAMES", "40"}}, 120);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << "seed " << seed << " status " << r.status << "\n" << r.errors;
        EXPECT_EQ(r.errors.find("Sanitizer"), std::string::npos) << "seed " << seed << "\n" << r.errors;
        EXPECT_EQ(r.errors.find("runtime error"), std::string::npos) << "seed " << seed << "\n" << r.errors;
    }
}

}  // namespace
