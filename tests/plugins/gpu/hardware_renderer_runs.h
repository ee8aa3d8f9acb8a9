// Runs of tavurun with a chosen GPU library and its settings, for the tests that compare the
// hardware renderer with the software one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/png_image.h"
#include "tests/support/runner_process.h"
#include "tests/support/test_paths.h"

inline constexpr size_t kVramBytes = 1024 * 512 * 2;
// 4x against 1x after a 4 x 4 box average: largest mean channel difference (of 255) and
// share of pixels with a channel more than 16 off. Shape edges differ by nature (a pixel the
// 1x fill rule takes whole is partly covered at 4x); on llvmpipe the krom programs measured at
// most 1.76 and 0.041 (the textured polygons, edges only), flat fills and lines 0.
inline constexpr double kMeanDifferenceAt4x = 2.5;
inline constexpr double kDifferingShareAt4x = 0.06;

struct RendererRun {
    RunnerResult run;
    PngImage screen;
    bool screenRead = false;
    std::string vram;      // the freeze block's video memory
    bool noOpenGl = false; // the renderer could not open: nothing to compare here
};

inline bool hardwareRendererBuilt(const std::string& library) {
    return std::filesystem::exists(distDir() + "/Plugins/" + library + ".so");
}

// Runs `exe` (a path the runner can open from its folder) for `frames` frames with the GPU
// library `gpu` and `settings` as the [GPU] group of the plug-ins' settings file.
inline RendererRun runWithRenderer(const std::string& name, const std::string& gpu, const std::string& settings,
                                   const std::string& exe, int frames,
                                   std::map<std::string, std::string> env = {}) {
    std::string ini = defaultIni();
    ini.replace(ini.find("gpuNuvexSoft"), 12, gpu);
    std::string folder = prepareRunnerFolder(name, ini);
    std::ofstream(folder + "/TavuPSX-plugins.ini", std::ios::binary) << "[GPU]\n" << settings;
    env["TAVU_PLUGIN_SETTINGS"] = folder + "/TavuPSX-plugins.ini";
    env["TAVU_FRAMES"] = std::to_string(frames);
    env["TAVU_DUMP"] = folder;
    RendererRun r;
    r.run = runRunner(folder, "/BOOTEXE '" + exe + "'", env, 180);
    r.noOpenGl = r.run.status != 0 && r.run.errors.find("could not start") != std::string::npos;
    r.screenRead = decodePng(readFile(folder + "/screen.png"), r.screen);
    const std::string freeze = readFile(folder + "/gpu.bin");
    const size_t vramAt = 8 + 1024;
    if (freeze.size() >= vramAt + kVramBytes) r.vram = freeze.substr(vramAt, kVramBytes);
    return r;
}

// A ps1-tests program, given a stack near the top of RAM when its header leaves the field 0
// (the SDK relies on the kernel's stack there), run for 60 frames at 1x: undithered upscaling
// would change the dithered programs.
inline RendererRun runPs1Test(const std::string& name, const std::string& gpu, const std::string& exePath) {
    std::string exe = readFile(exePath);
    if (exe.size() >= 0x34 && exe[0x30] == 0 && exe[0x31] == 0 && exe[0x32] == 0 && exe[0x33] == 0) {
        const uint32_t stack = 0x801FFFF0;
        std::memcpy(&exe[0x30], &stack, 4);
    }
    const std::string copy = scratchDir("runner/" + name + "_exe") + "/program.exe";
    std::ofstream(copy, std::ios::binary) << exe;
    return runWithRenderer(name, gpu, "DazoTNT\\InternalScale=1\n", copy, 60);
}

// "" when both memories hold the same words, else where the first difference is and how many.
inline std::string firstVramDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return "sizes differ";
    size_t first = a.size(), count = 0;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
            if (count++ == 0) first = i;
        }
    }
    if (count == 0) return "";
    const size_t word = first / 2;
    uint16_t wa, wb;
    std::memcpy(&wa, &a[first], 2);
    std::memcpy(&wb, &b[first], 2);
    char text[128];
    std::snprintf(text, sizeof(text), "%zu words differ, the first at %zu,%zu: %04x against %04x", count, word % 1024,
                  word / 1024, wa, wb);
    return text;
}
