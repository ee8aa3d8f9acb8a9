// In-process stand-ins for the four plug-ins and the window system: every call lands in
// `calls`, in order, so tests can compare what the runner did with what it should do.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/bus/timing_state.h"
#include "runner/devices/controller_port.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/headless_platform.h"
#include "runner/shell/hot_keys.h"
#include "runner/shell/plugin_host.h"
#include "runner/shell/runner_config.h"
#include "runner/shell/runner_window.h"

namespace {

std::vector<std::string> calls;
uint16_t port1Buttons = 0xFFFF;
uint16_t port2Buttons = 0xFFFF;

// Message boxes and cursor changes go into the same list as the plug-in calls.
class RecordingPlatform : public HeadlessPlatform {
public:
    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageIcon icon,
                             MessageButtons buttons, bool owned) override {
        calls.push_back("box " + text);
        return HeadlessPlatform::messageBox(text, title, icon, buttons, owned);
    }
    void showCursor(bool show) override {
        calls.push_back(show ? "cursor on" : "cursor off");
        HeadlessPlatform::showCursor(show);
    }
};

void note(const char* name) { calls.emplace_back(name); }

void installFakePlugins() {
    gpuPlugin = {};
    gpuPlugin.GPUupdateLace = [] { calls.push_back("GPUupdateLace key=" + std::to_string(lastKeyUp)); };
    gpuPlugin.GPUinit = [] { note("GPUinit"); return 0L; };
    gpuPlugin.GPUclose = [] { note("GPUclose"); return 0L; };
    gpuPlugin.GPUshutdown = [] { note("GPUshutdown"); return 0L; };
    gpuPlugin.GPUshowScreenPic = [](const uint8_t* picture) {
        if (!picture) {
            note("GPUshowScreenPic null");
            return;
        }
        uint32_t sum = 0;
        for (int i = 0; i < TAVU_SCREEN_PIC_SIZE; ++i) sum += picture[i];
        calls.push_back("GPUshowScreenPic " + std::to_string(sum));
    };
    gpuPlugin.GPUgetScreenPic = [](uint8_t* picture) {
        note("GPUgetScreenPic");
        std::memset(picture, 0x5A, TAVU_SCREEN_PIC_SIZE);
    };
    spuPlugin = {};
    spuPlugin.SPUinit = [] { note("SPUinit"); return 0L; };
    spuPlugin.SPUopen = [](TavuHostWindow* w) { note(w ? "SPUopen" : "SPUopen null"); return 0L; };
    spuPlugin.SPUclose = [] { note("SPUclose"); return 0L; };
    spuPlugin.SPUshutdown = [] { note("SPUshutdown"); return 0L; };
    cdrPlugin = {};
    cdrPlugin.CDRinit = [] { note("CDRinit"); return 0L; };
    cdrPlugin.CDRopen = [] { note("CDRopen"); return 0L; };
    cdrPlugin.CDRclose = [] { note("CDRclose"); return 0L; };
    cdrPlugin.CDRshutdown = [] { note("CDRshutdown"); return 0L; };
    padPlugin = {};
    padPlugin.PADclose = [] { note("PADclose"); return 0L; };
    padPlugin.PADreadPort1 = [](PadReading* r) {
        calls.push_back("PADreadPort1 key=" + std::to_string(lastKeyUp));
        r->buttons = port1Buttons;
        return 0L;
    };
    padPlugin.PADreadPort2 = [](PadReading* r) {
        note("PADreadPort2");
        r->buttons = port2Buttons;
        return 0L;
    };
}

// A running machine at a chosen frame, with fake plug-ins and a scripted window system.
class RunningMachine : public ::testing::Test {
protected:
    RecordingPlatform window;

    void SetUp() override {
        calls.clear();
        setPlatform(&window);
        installFakePlugins();
        resetTimingState();
        ioReg32(kIrqStatus) = 0;
        ioReg32(kIrqMask) = 0;
        config = {};
        config.cpuType = true;
        lastKeyUp = 0;
        pictureHideFrame = 0;
        cdTrayOpen = 0;
        memoryCardsOn = 0;
        hotKeyHooks = {};
        emulationRunning = true;
        port1Buttons = port2Buttons = 0xFFFF;
        std::memcpy(responsePort1, "\x00\x41\x5A\xFF\xFF", 5);
        std::memcpy(responsePort2, "\x00\x41\x5A\xFF\xFF", 5);
        ASSERT_NE(getcwd(savedDir, sizeof(savedDir)), nullptr);
    }

    void TearDown() override {
        emulationRunning = false;
        EXPECT_EQ(chdir(savedDir), 0);
    }

    // Releases a key so that it is dispatched at the next frame.
    void release(uint32_t key) { window.postMessage({kMsgKeyUp, key, 0}); }

    // The calls from the first one named `from` on.
    static std::vector<std::string> callsFrom(const std::string& from) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == from) return {calls.begin() + static_cast<long>(i), calls.end()};
        return {};
    }

private:
    char savedDir[4096];
};

}  // namespace
