// What each hot key does while a machine runs, driven through key releases and the
// per-frame step.
#include <filesystem>
#include <fstream>

#include "runner/shell/engine_switch.h"
#include "runner/shell/vsync.h"
#include "shell/hotkey_fakes.h"
#include "support/test_paths.h"

namespace {

class HotKey : public RunningMachine {
protected:
    // Releases the key and runs frames until it has been acted on (frame 1 acts at once).
    void press(uint32_t key) {
        release(key);
        onVsync();
        if (lastKeyUp == key) onVsync();
    }
};

TEST_F(HotKey, EscapeAnsweredNoRestartsSoundAndGoesOn) {
    window.answers.push_back(MessageAnswer::No);
    press(kVkEscape);
    std::vector<std::string> expected = {"SPUclose", "SPUshutdown", "cursor on", "box Are you sure you want to quit?",
                                         "cursor off", "SPUinit", "SPUopen"};
    EXPECT_EQ(callsFrom("SPUclose"), std::vector<std::string>(expected.begin(), expected.end()) );
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].title, "TavuPSX Emulator");
    EXPECT_EQ(window.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(window.messages[0].owned);
    EXPECT_EQ(lastKeyUp, 0u);
    EXPECT_TRUE(emulationRunning);
}

TEST_F(HotKey, EscapeAnsweredYesStopsInOrder) {
    window.answers.push_back(MessageAnswer::Yes);
    release(kVkEscape);
    try {
        onVsync();
        FAIL() << "the runner should have ended";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    std::vector<std::string> expected = {"SPUclose",   "SPUshutdown", "cursor on",   "box Are you sure you want to quit?",
                                         "SPUclose",   "SPUshutdown", "PADclose",    "CDRclose",
                                         "CDRshutdown", "GPUclose",   "GPUshutdown"};
    EXPECT_EQ(callsFrom("SPUclose"), expected);
}

TEST_F(HotKey, F10FlipsTheTrayAndCyclesTheCdromPlugin) {
    press(kVkF10);
    EXPECT_EQ(cdTrayOpen, 1u);
    std::vector<std::string> expected = {"box CDROM Tray is open.", "CDRclose", "CDRinit", "CDRopen"};
    EXPECT_EQ(callsFrom("box CDROM Tray is open."), expected);
    calls.clear();
    press(kVkF10);
    EXPECT_EQ(cdTrayOpen, 0u);
    expected[0] = "box CDROM Tray is closed.";
    EXPECT_EQ(callsFrom("box CDROM Tray is closed."), expected);
    for (const auto& shown : window.messages) {
        EXPECT_EQ(shown.title, "");
        EXPECT_TRUE(shown.owned);
    }
}

TEST_F(HotKey, F3FlipsMemoryCards) {
    press(kVkF3);
    EXPECT_EQ(memoryCardsOn, 1u);
    press(kVkF3);
    EXPECT_EQ(memoryCardsOn, 0u);
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0].text, "Memory Cards emulation activated.");
    EXPECT_EQ(window.messages[1].text, "Memory Cards emulation deactivated.");
}

uint8_t previewBuffer[57024];
std::vector<std::string>* hookCalls = &calls;

TEST_F(HotKey, F4CapturesThePictureThenSaves) {
    hotKeyHooks.previewPicture = [] { return previewBuffer; };
    hotKeyHooks.saveState = [] { hookCalls->push_back("saveState key=" + std::to_string(lastKeyUp)); };
    std::memset(previewBuffer, 0, sizeof(previewBuffer));
    press(kVkF4);
    std::vector<std::string> expected = {"GPUgetScreenPic", "saveState key=0"};
    EXPECT_EQ(callsFrom("GPUgetScreenPic"), expected);
    EXPECT_EQ(previewBuffer[0], 0x5A);
    EXPECT_EQ(previewBuffer[TAVU_SCREEN_PIC_SIZE], 0);

    // Without GPUgetScreenPic the state is saved with the old picture.
    calls.clear();
    gpuPlugin.GPUgetScreenPic = nullptr;
    press(kVkF4);
    EXPECT_EQ(callsFrom("saveState key=0").size(), 1u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GPUgetScreenPic"), 0);
}

TEST_F(HotKey, F5ShutsSoundAroundTheDialogThenLoads) {
    hotKeyHooks.askStateFile = [] { hookCalls->push_back("askStateFile"); };
    hotKeyHooks.loadState = [] { hookCalls->push_back("loadState"); };
    press(kVkF5);
    std::vector<std::string> expected = {"SPUclose", "SPUshutdown", "cursor on", "askStateFile",
                                         "SPUinit",  "cursor off",  "SPUopen",   "loadState"};
    EXPECT_EQ(callsFrom("SPUclose"), expected);
}

TEST_F(HotKey, StateAndLibraryKeysWithoutHooksDoNoHarm) {
    press(kVkF4);
    press(kVkF5);
    press(kVkF11);
    EXPECT_EQ(lastKeyUp, 0u);
    EXPECT_TRUE(emulationRunning);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(HotKey, F11SearchesOnlyWithoutNoStatic) {
    hotKeyHooks.plantLibraryRoutines = [] { hookCalls->push_back("plant"); };
    press(kVkF11);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "plant"), 1);
    config.noStatic = true;
    press(kVkF11);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "plant"), 1);
    EXPECT_EQ(lastKeyUp, 0u);
}

struct LoopEntered {
    bool cpuType;
};

uint32_t pictureSum(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t sum = 0;
    for (size_t i = 54; i < 54 + TAVU_SCREEN_PIC_SIZE && i < bytes.size(); ++i) sum += static_cast<uint8_t>(bytes[i]);
    return sum;
}

class EngineSwitch : public HotKey {
protected:
    std::string dir;

    void SetUp() override {
        HotKey::SetUp();
        // A folder per test: ctest runs this suite's tests side by side.
        dir = scratchDir(std::string("hotkey_engine_switch_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        recompilerLoopEntry = [] { throw LoopEntered{config.cpuType}; };
    }
    void TearDown() override {
        recompilerLoopEntry = nullptr;
        HotKey::TearDown();
    }
    // F12 leaves the running loop for the recompiler's, which the test stands in for.
    void switchToRecompiler() {
        config.cpuType = true;
        release(kVkF12);
        timing.frameCount = 20;
        try {
            onVsync();
            FAIL() << "the recompiler loop was not entered";
        } catch (const LoopEntered& entered) {
            EXPECT_FALSE(entered.cpuType);
        }
        EXPECT_FALSE(config.cpuType);
        EXPECT_EQ(lastKeyUp, 0u);
    }
};

TEST_F(EngineSwitch, ShowsTheRecompilerPictureFor400Frames) {
    std::filesystem::create_directories(dir + "/Plugins");
    for (const char* name : {"interp.bmp", "dynarec.bmp"})
        std::filesystem::copy_file(distDir() + "/Plugins/" + name, dir + "/Plugins/" + name);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    switchToRecompiler();
    uint32_t expected = pictureSum(dir + "/Plugins/dynarec.bmp");
    ASSERT_NE(expected, pictureSum(dir + "/Plugins/interp.bmp"));
    EXPECT_EQ(callsFrom("GPUshowScreenPic " + std::to_string(expected)).size(), 1u);
    EXPECT_EQ(pictureHideFrame, 421u);
}

TEST_F(EngineSwitch, MissingOrShortPictureShowsNothingButStillSwitches) {
    std::filesystem::create_directories(dir + "/Plugins");
    std::ofstream(dir + "/Plugins/dynarec.bmp") << "too short";
    ASSERT_EQ(chdir(dir.c_str()), 0);
    switchToRecompiler();
    EXPECT_EQ(pictureHideFrame, 0u);
    for (const auto& call : calls) EXPECT_NE(call.rfind("GPUshowScreenPic", 0), 0u) << call;
}

TEST_F(EngineSwitch, PluginWithoutShowScreenPicShowsNothing) {
    gpuPlugin.GPUshowScreenPic = nullptr;
    ASSERT_EQ(chdir((distDir()).c_str()), 0);
    switchToRecompiler();
    EXPECT_EQ(pictureHideFrame, 0u);
}

}  // namespace
