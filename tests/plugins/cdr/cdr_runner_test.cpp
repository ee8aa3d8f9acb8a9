// cdrmirl inside the real runner: the disc named in the plug-ins' settings is read, a refused
// cue sheet is reported and the machine still runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/plugin_settings.h"
#include "support/runner_process.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// The test skips unless both the GPU plug-in library and the demo program are present in
// distDir().
bool runnerComplete() {
    return fs::exists(distDir() + "/Plugins/gpuNuvexSoft.so") && fs::exists(distDir() + "/demos/tavudemo.exe");
}

// Writes a settings file into the run folder with CDR/Mirl/Image set to `image`, and returns its
// path for TAVU_PLUGIN_SETTINGS. If saving fails, the expectation fails but the path is still
// returned.
std::string settingsFor(const std::string& folder, const std::string& image) {
    tavu::IniSettings s;
    s.setValue("CDR/Mirl/Image", image);
    std::string path = folder + "/TavuPSX-plugins.ini";
    EXPECT_TRUE(s.save(path));
    return path;
}

TEST(CdrInRunner, ReadsTheConfiguredDiscAndReportsARefusedSheet) {
    if (!runnerComplete()) GTEST_SKIP() << "the GPU plug-in or the demo program is not built";
    std::string folder = prepareRunnerFolder("cdr_plugin_disc", defaultIni());
    fs::copy_file(distDir() + "/demos/tavudemo.exe", folder + "/demo.exe");
    // 20 sectors of 2048 zero bytes make 40960 bytes, which is what the expected "2048-byte
    // sectors, 20 sectors" message describes.
    std::vector<char> iso(2048 * 20, 0);
    std::ofstream(folder + "/disc.iso", std::ios::binary).write(iso.data(), static_cast<std::streamsize>(iso.size()));

    std::map<std::string, std::string> env = {{"TAVU_FRAMES", "20"},
                                              {"SDL_AUDIODRIVER", "dummy"},
                                              {"TAVU_PLUGIN_SETTINGS", settingsFor(folder, folder + "/disc.iso")}};
    RunnerResult good = runRunner(folder, "/BOOTEXE demo.exe", env);
    EXPECT_EQ(good.status, 0) << good.errors;
    EXPECT_NE(good.errors.find("cdrmirl: reading " + folder + "/disc.iso (2048-byte sectors, 20 sectors)"),
              std::string::npos)
        << good.errors;
    // The plug-in must load without any "Plugin lacks" report in the runner's log.
    EXPECT_EQ(good.log.find("Plugin lacks"), std::string::npos) << good.log;

    fs::create_directories(folder + "/games");
    // The cue sheet sits in games/ and names ../disc.iso, a file above its own folder, so the
    // plug-in must refuse it.
    std::ofstream(folder + "/games/disc.cue") << "FILE \"../disc.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n";
    // Only the settings path changes, so the rest of the second run matches the first.
    env["TAVU_PLUGIN_SETTINGS"] = settingsFor(folder, folder + "/games/disc.cue");
    RunnerResult refused = runRunner(folder, "/BOOTEXE demo.exe", env);
    // Even with the disc refused, the runner must still exit with status 0.
    EXPECT_EQ(refused.status, 0) << refused.errors;
    EXPECT_NE(refused.errors.find("names \"../disc.iso\", which is not beside or below the cue sheet: refused"),
              std::string::npos)
        << refused.errors;
}

}  // namespace
