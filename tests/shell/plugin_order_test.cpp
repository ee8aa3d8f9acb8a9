// The real runner with the call-recording plug-in in all four places: the order of every
// plug-in call from binding to unloading, the hot keys' plug-in cycles, missing libraries
// and plug-ins without optional entry points.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/shell/plugin_host.h"
#include "runner/shell/runner_config.h"
#include "support/test_paths.h"

namespace {

const char* const kKinds[] = {"cdr", "gpu", "spu", "pad"};

struct RunResult {
    int status;
    std::string errors;
    std::vector<std::string> calls;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A runnable folder whose four plug-ins are copies of the recorder (variant per kind, ""
// for a missing library), with the pictures and the spinning guest program.
std::string makeFolder(const std::string& name, const std::vector<std::string>& variants) {
    std::string dir = scratchDir(name);
    std::filesystem::create_directories(dir + "/Plugins");
    for (int i = 0; i < 4; ++i) {
        if (variants[i].empty()) continue;
        std::filesystem::copy_file(std::string(TAVU_RECORDER_DIR) + "/recorder_" + variants[i] + ".so",
                                   dir + "/Plugins/" + kKinds[i] + ".so");
    }
    for (const char* picture : {"interp.bmp", "dynarec.bmp"})
        std::filesystem::copy_file(distDir() + "/Plugins/" + picture, dir + "/Plugins/" + picture);
    std::filesystem::copy_file(guestProgram("shell_spu_loop"), dir + "/prog.exe");
    std::ofstream ini(dir + "/TavuPSX.ini", std::ios::binary);
    for (const char* line :
         {"#PSEmuPro Plugins", "GPU= Plugins\\gpu.dll", "SPU= Plugins\\spu.dll", "CDR= Plugins\\cdr.dll",
          "PAD= Plugins\\pad.dll", "", "#Sound Options", "ADPCM= 1", "CDXA= 1", "CDDA= 1", "", "#Bios Image File",
          "BIOS= bios\\scph1001.bin", "", "#General Options", "SKIPMOVIES= 0", "CDTYPE= 0", "CDLETTER= D",
          "CPUTYPE= 1", "RTCIRQ= 1", "MULTITASK= 1", "NOHLE= 0", "NOSTATIC= 0"})
        ini << line << "\r\n";
    return dir;
}

RunResult runRunner(const std::string& dir, const std::string& arguments, const std::string& environment) {
    std::string command = "cd '" + dir + "' && env -u TAVU_DUMP -u TAVU_KEYS -u TAVU_SCREENSHOT QT_QPA_PLATFORM=offscreen TAVU_RECORD='" +
                          dir + "/calls.txt' " + environment + " timeout 60 '" + distDir() + "/tavurun' " + arguments +
                          " > out.txt 2> err.txt";
    int raw = std::system(command.c_str());
    RunResult run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(dir + "/err.txt"), {}};
    std::istringstream lines(readText(dir + "/calls.txt"));
    for (std::string line; std::getline(lines, line);) run.calls.push_back(line);
    return run;
}

// Runs of whole frames (GPUupdateLace and both pad reads) become one line "frames N", so
// that the comparison does not depend on how many frames the boot took before the run loop.
std::vector<std::string> collapseFrames(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    int run = 0;
    for (size_t i = 0; i < calls.size();) {
        bool whole = i + 2 < calls.size() && calls[i] == "GPUupdateLace" && calls[i + 1] == "PADreadPort1 1" &&
                     calls[i + 2] == "PADreadPort2 1";
        if (whole) {
            ++run;
            i += 3;
            continue;
        }
        if (run) out.push_back("frames " + std::to_string(run));
        run = 0;
        out.push_back(calls[i++]);
    }
    if (run) out.push_back("frames " + std::to_string(run));
    return out;
}

// Number of frames the run loop went through before the first key acted: the key frame
// minus the frames the boot counted.
int framesBeforeKey(const std::vector<std::string>& collapsed) {
    for (const std::string& line : collapsed)
        if (line.rfind("frames ", 0) == 0) return std::stoi(line.substr(7));
    return 0;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::string> startCalls() {
    return {"load cdr.so", "load gpu.so",   "load spu.so",    "load pad.so",    "CDRinit",
            "GPUinit",     "SPUinit",       "PADinit 3",      "CDRopen",        "PADopen window",
            "GPUopen window", "SPUopen window", "SPUwriteRegister 1f801d80 3fff"};
}

std::vector<std::string> stopCalls() {
    return {"CDRstop",  "SPUclose",    "SPUshutdown", "PADclose",    "CDRclose",    "CDRshutdown", "GPUclose",
            "GPUshutdown", "unload gpu.so", "unload pad.so", "unload cdr.so", "unload spu.so"};
}

uint32_t pictureSum(const std::string& file) {
    std::string bytes = readText(file);
    uint32_t sum = 0;
    for (size_t i = 54; i < 54 + 128 * 96 * 3 && i < bytes.size(); ++i) sum += static_cast<uint8_t>(bytes[i]);
    return sum;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", v);
    return text;
}

TEST(PluginOrder, FramesTrayKeyAndQuitQuestionInOrder) {
    std::string dir = makeFolder("plugin_order_keys", {"full", "full", "full", "full"});
    // F10 released at frame 9, Escape at frame 13: both act on the frame they arrive.
    RunResult run = runRunner(dir, "/BOOTEXE prog.exe", "TAVU_FRAMES=16 TAVU_KEYS=9:0x79,13:27");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> collapsed = collapseFrames(run.calls);
    int first = framesBeforeKey(collapsed);
    EXPECT_GE(first, 1);

    std::vector<std::string> expected = startCalls();
    expected.push_back("frames " + std::to_string(first));
    append(expected, {"CDRclose", "CDRinit", "CDRopen", "frames 4"});
    // The quit question is answered Yes unattended: the sound plug-in was already shut down
    // for it, and the orderly stop follows.
    append(expected, {"SPUclose", "SPUshutdown"});
    append(expected, stopCalls());
    EXPECT_EQ(collapsed, expected);
    EXPECT_NE(run.errors.find(": CDROM Tray is open."), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("TavuPSX Emulator: Are you sure you want to quit?"), std::string::npos);
    EXPECT_NE(readText(dir + "/log.txt").find("EMULATION FINISHED"), std::string::npos);
}

TEST(PluginOrder, EngineSwitchTwiceShowsBothPicturesAndKeepsRunning) {
    std::string dir = makeFolder("plugin_order_engine", {"full", "full", "full", "full"});
    RunResult run = runRunner(dir, "/BOOTEXE prog.exe", "TAVU_FRAMES=18 TAVU_KEYS=9:0x7B,13:0x7B");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> collapsed = collapseFrames(run.calls);
    int first = framesBeforeKey(collapsed);
    EXPECT_GE(first, 1);

    std::vector<std::string> expected = startCalls();
    expected.push_back("frames " + std::to_string(first));
    // CPUTYPE= 1 selects the interpreter: the first switch goes to the recompiler.
    expected.push_back("GPUshowScreenPic " + hex(pictureSum(dir + "/Plugins/dynarec.bmp")));
    expected.push_back("frames 4");
    expected.push_back("GPUshowScreenPic " + hex(pictureSum(dir + "/Plugins/interp.bmp")));
    expected.push_back("frames 5");
    append(expected, stopCalls());
    EXPECT_EQ(collapsed, expected);
}

TEST(PluginOrder, MissingLibraryEndsWithItsMessage) {
    struct Case {
        int missing;
        const char* message;
    };
    const Case cases[] = {{0, "ERROR: Couln't load CD-ROM Plugin."},
                          {1, "ERROR: Couln't load GPU Plugin."},
                          {2, "ERROR: Couln't load SPU Plugin."},
                          {3, "ERROR: Couln't load PAD Plugin."}};
    for (const Case& c : cases) {
        std::vector<std::string> variants = {"full", "full", "full", "full"};
        variants[c.missing] = "";
        std::string dir = makeFolder(std::string("plugin_order_missing_") + kKinds[c.missing], variants);
        RunResult run = runRunner(dir, "/BOOTEXE prog.exe", "TAVU_FRAMES=5");
        EXPECT_EQ(run.status, 255) << c.message;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // The libraries before it were loaded; nothing was initialised.
        std::vector<std::string> expected;
        for (int i = 0; i < c.missing; ++i) expected.push_back(std::string("load ") + kKinds[i] + ".so");
        EXPECT_EQ(run.calls, expected) << c.message;
    }
}

TEST(PluginOrder, GpuThatCannotOpenEndsBeforeTheMachineRuns) {
    std::string dir = makeFolder("plugin_order_gpu_open", {"full", "full", "full", "full"});
    RunResult run = runRunner(dir, "/BOOTEXE prog.exe", "TAVU_FRAMES=10 TAVU_RECORD_GPU_OPEN=-1");
    EXPECT_EQ(run.status, 1) << run.errors;
    // What was opened is closed, everything is shut down and unloaded; no frame ran and the
    // sound plug-in was never opened.
    std::vector<std::string> expected = startCalls();
    expected.resize(expected.size() - 2);
    append(expected, {"SPUshutdown", "PADclose", "CDRclose", "CDRshutdown", "GPUshutdown", "unload gpu.so",
                      "unload pad.so", "unload cdr.so", "unload spu.so"});
    EXPECT_EQ(run.calls, expected);
    EXPECT_NE(run.errors.find("ERROR: The graphics plug-in gpu could not start. Choose the software renderer "
                              "(gpuNuvexSoft) in TavuQOR."),
              std::string::npos)
        << run.errors;
    std::string log = readText(dir + "/log.txt");
    EXPECT_NE(log.find("GPUopen failed (-1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("EMULATION FINISHED"), std::string::npos) << log;
}

TEST(PluginOrder, LibrariesWithoutOptionalEntriesRunSilently) {
    std::string dir = makeFolder("plugin_order_minimal", {"minimal", "minimal", "minimal", "minimal"});
    RunResult run = runRunner(dir, "/BOOTEXE prog.exe", "TAVU_FRAMES=10 TAVU_KEYS=9:0x7B");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> collapsed = collapseFrames(run.calls);
    std::vector<std::string> expected = startCalls();
    // Without SPUreadDMA sound is off: the guest's SPU register write never reaches the plug-in.
    expected.pop_back();
    expected.push_back("frames " + std::to_string(framesBeforeKey(collapsed)));
    // No CDRstop to call and no picture to show on the engine switch.
    std::vector<std::string> stop = stopCalls();
    stop.erase(stop.begin());
    append(expected, stop);
    EXPECT_EQ(collapsed, expected);
    EXPECT_GE(framesBeforeKey(collapsed), 2);
}

TEST(PluginOrder, BindingDecidesBlockWritesAndSound) {
    struct Case {
        const char* variant;
        bool blockWrite;
        bool sound;
    };
    for (const Case& c : {Case{"full", true, true}, Case{"minimal", false, false}}) {
        std::string library = std::string(TAVU_RECORDER_DIR) + "/recorder_" + c.variant + ".so";
        config = {};
        config.adpcm = true;
        for (char* slot : {config.cdrLibrary, config.gpuLibrary, config.spuLibrary, config.padLibrary})
            std::snprintf(slot, sizeof(config.gpuLibrary), "%s", library.c_str());
        bindPlugins();
        EXPECT_EQ(gpuBlockWrite, c.blockWrite) << c.variant;
        EXPECT_EQ(config.adpcm, c.sound) << c.variant;
        EXPECT_EQ(gpuPlugin.GPUshowScreenPic != nullptr, c.blockWrite) << c.variant;
        EXPECT_EQ(cdrPlugin.CDRplay != nullptr, c.blockWrite) << c.variant;
        // DMA from the SPU always has an entry to call.
        EXPECT_NE(spuPlugin.SPUreadDMA, nullptr);
        unloadPlugins();
    }
}

TEST(PluginOrder, AdvancedWithBootCdWaitsInTheIdleWindow) {
    std::string dir = makeFolder("plugin_order_advanced", {"full", "full", "full", "full"});
    std::string picture = dir + "/window.png";
    RunResult run = runRunner(dir, "/ADVANCED /BOOTCD", "TAVU_SCREENSHOT=" + picture);
    EXPECT_EQ(run.status, 0) << run.errors;
    // Nothing was booted: no plug-in was even loaded.
    EXPECT_TRUE(run.calls.empty());
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace
