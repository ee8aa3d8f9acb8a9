// padXaltor: keyboard map to button word, settings, and SDL game controllers on both ports.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "common/plugin_settings.h"
#include "pad/pad_keymap.h"
#include "pad/pad_xaltor.h"
#include "support/test_paths.h"
#include "tavu_plugin.h"

namespace {

using namespace tavu::pad;

// A host window whose keyboard is a set of held virtual keys.
struct FakeWindow {
    std::set<int> held;
    TavuHostWindow host{};
    FakeWindow() {
        host.version = TAVU_HOST_WINDOW_VERSION;
        host.automation = 1;
        host.context = this;
        host.keyDown = [](void* context, int key) -> int { return static_cast<FakeWindow*>(context)->held.count(key); };
    }
};

std::string writeSettings(const std::string& name, const std::string& text) {
    std::string path = scratchDir(name) + "/TavuPSX-plugins.ini";
    std::ofstream(path) << text;
    setenv("TAVU_PLUGIN_SETTINGS", path.c_str(), 1);
    return path;
}

uint16_t readPort(PADreadPortFn read) {
    PadReading r{};
    r.controllerType = 1;
    EXPECT_EQ(read(&r), 0);
    return r.buttons;
}

uint16_t pressed(std::initializer_list<int> bits) {
    unsigned word = 0xFFFF;
    for (int b : bits) word &= ~(1u << b);
    return static_cast<uint16_t>(word);
}

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No window, no sound, no real joysticks: only the virtual pads the tests attach.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_HIDAPI", "0", 1);
    }
    void TearDown() override {
        PADclose();
        unsetenv("TAVU_PLUGIN_SETTINGS");
    }
    FakeWindow window;
};

TEST_F(PadTest, DefaultKeysGiveTheirButtonBits) {
    writeSettings("pad_default_keys", "");
    ASSERT_EQ(PADinit(3), 0);
    ASSERT_EQ(PADopen(&window.host), 0);
    const struct {
        int key;
        int bit;
    } cases[] = {
        {0x26, kUp},     {0x28, kDown},  {0x25, kLeft},     {0x27, kRight}, {'X', kCross},
        {'Z', kSquare},  {'S', kCircle}, {'A', kTriangle},  {'Q', kL1},     {'W', kR1},
        {'1', kL2},      {'2', kR2},     {0x0D, kStart},    {0x08, kSelect},
    };
    EXPECT_EQ(readPort(PADreadPort1), 0xFFFF);
    for (const auto& c : cases) {
        window.held = {c.key};
        EXPECT_EQ(readPort(PADreadPort1), pressed({c.bit})) << "key " << c.key;
    }
    // The wire order: Select is bit 0 of the low byte, Square bit 7 of the high byte.
    window.held = {0x08, 'Z'};
    EXPECT_EQ(readPort(PADreadPort1), 0x7FFE);
    window.held = {0x26, 'X', 0x0D, 'F'};  // F is no button
    EXPECT_EQ(readPort(PADreadPort1), pressed({kUp, kCross, kStart}));
    // Port 2 has no keyboard and no pad.
    EXPECT_EQ(readPort(PADreadPort2), 0xFFFF);
    PadReading r{};
    PADreadPort1(&r);
    EXPECT_EQ(r.controllerType, 4);
    EXPECT_EQ(PADreadPort1(nullptr), -1);
}

TEST_F(PadTest, KeyMapComesFromTheSettings) {
    // Cross moved to Space, Start to 'P'; a nonsense value and an out-of-range one keep defaults.
    writeSettings("pad_custom_keys", "[PAD]\nXaltor\\Cross=32\nXaltor\\Start=80\nXaltor\\Circle=abc\nXaltor\\L1=999\n");
    ASSERT_EQ(PADopen(&window.host), 0);
    window.held = {' '};
    EXPECT_EQ(readPort(PADreadPort1), pressed({kCross}));
    window.held = {'X'};
    EXPECT_EQ(readPort(PADreadPort1), 0xFFFF);
    window.held = {'P', 'S', 'Q'};
    EXPECT_EQ(readPort(PADreadPort1), pressed({kStart, kCircle, kL1}));
}

TEST_F(PadTest, ConfigureWritesTheMapSoTheLauncherFindsTheGroup) {
    std::string path = writeSettings("pad_configure", "[CDR]\nMirl\\Image=game.cue\n[PAD]\nXaltor\\Cross=32\n");
    ASSERT_EQ(PADconfigure(), 0);
    tavu::IniSettings s;
    ASSERT_TRUE(s.load(path));
    EXPECT_TRUE(s.containsGroup(kSettingsGroup));
    EXPECT_EQ(s.value("CDR/Mirl/Image"), "game.cue");  // other plug-ins' settings stay
    EXPECT_EQ(s.intValue("PAD/Xaltor/Cross", 0), 32);
    KeyMap defaults = defaultKeyMap();
    for (const auto& b : buttons()) {
        if (b.bit == kCross) continue;
        EXPECT_EQ(s.intValue(std::string("PAD/Xaltor/") + b.name, 0), defaults[static_cast<size_t>(b.bit)]) << b.name;
    }
}

TEST_F(PadTest, WithoutAWindowNothingIsPressed) {
    writeSettings("pad_no_window", "");
    ASSERT_EQ(PADopen(nullptr), 0);
    EXPECT_EQ(readPort(PADreadPort1), 0xFFFF);
    TavuHostWindow noKeys{};
    noKeys.version = TAVU_HOST_WINDOW_VERSION;
    ASSERT_EQ(PADopen(&noKeys), 0);
    EXPECT_EQ(readPort(PADreadPort1), 0xFFFF);
}

// A virtual game controller, attached and pulled out by the test.
class VirtualPad {
public:
    explicit VirtualPad(const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        id_ = SDL_JoystickInstanceID(joystick_);
        // Triggers at rest.
        setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad() { unplug(); }
    void press(SDL_GameControllerButton b, bool down = true) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    }
    void setAxis(SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

TEST_F(PadTest, GameControllersFillPortsOneAndTwoAndComeAndGo) {
    writeSettings("pad_controllers", "");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(PADopen(&window.host), 0);
    EXPECT_EQ(readPort(PADreadPort1), 0xFFFF);
    EXPECT_EQ(readPort(PADreadPort2), 0xFFFF);
    {
        VirtualPad first("first pad");
        first.press(SDL_CONTROLLER_BUTTON_A);
        first.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        readPort(PADreadPort1);  // plugged in while running: noticed at the next poll
        EXPECT_EQ(readPort(PADreadPort1), pressed({kCross, kLeft}));
        EXPECT_EQ(readPort(PADreadPort2), 0xFFFF);
        // Keyboard and pad 1 share port 1.
        window.held = {0x0D};
        EXPECT_EQ(readPort(PADreadPort1), pressed({kCross, kLeft, kStart}));
        window.held.clear();
        {
            VirtualPad second("second pad");
            second.press(SDL_CONTROLLER_BUTTON_Y);
            second.press(SDL_CONTROLLER_BUTTON_BACK);
            second.setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
            second.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
            readPort(PADreadPort2);
            EXPECT_EQ(readPort(PADreadPort2), pressed({kTriangle, kSelect, kR2, kDown}));
            EXPECT_EQ(readPort(PADreadPort1), pressed({kCross, kLeft}));
        }
        // Second pad pulled out: port 2 reads nothing pressed again.
        readPort(PADreadPort2);
        EXPECT_EQ(readPort(PADreadPort2), 0xFFFF);
        first.press(SDL_CONTROLLER_BUTTON_A, false);
        first.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        readPort(PADreadPort1);
        EXPECT_EQ(readPort(PADreadPort1), pressed({kLeft, kR1}));
    }
    readPort(PADreadPort1);
    EXPECT_EQ(readPort(PADreadPort1), 0xFFFF);
    PADclose();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
