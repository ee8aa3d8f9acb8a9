// padXaltor's buttons, its keyboard map and the button word of a digital pad.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tavu_plugin.h"

namespace tavu {
class IniSettings;
}

namespace tavu::pad {

// Bit numbers of the digital pad's 16-bit button word (a 0 bit means pressed). The low byte
// goes out on the wire first: Select, L3, R3, Start, Up, Right, Down, Left; then L2, R2, L1,
// R1, Triangle, Circle, Cross, Square. A digital pad has no L3/R3: those bits stay 1.
enum Button : int {
    kSelect = 0,
    kStart = 3,
    kUp = 4,
    kRight = 5,
    kDown = 6,
    kLeft = 7,
    kL2 = 8,
    kR2 = 9,
    kL1 = 10,
    kR1 = 11,
    kTriangle = 12,
    kCircle = 13,
    kCross = 14,
    kSquare = 15,
};

constexpr uint16_t kNothingPressed = 0xFFFF;
// Settings group of the controller plug-in; its existence tells the launcher the pad is set up.
constexpr const char* kSettingsGroup = "PAD/Xaltor";

struct ButtonInfo {
    const char* name;  // settings key inside kSettingsGroup
    int bit;
    int defaultKey;    // Windows virtual-key code
};
// The fourteen buttons of the digital pad.
const std::array<ButtonInfo, 14>& buttons();

// Virtual-key code per bit of the button word; 0 = no key.
using KeyMap = std::array<int, 16>;

KeyMap defaultKeyMap();
// Keys missing from the settings, or outside 1..254, keep their default.
KeyMap loadKeyMap(const IniSettings& settings);
void storeKeyMap(IniSettings& settings, const KeyMap& map);

// Button word for the keys the host window reports as held (active low).
uint16_t keyboardButtons(const KeyMap& map, const TavuHostWindow* window);

// "Up", "X", "Enter", "F1", "0x5B"...: for printing the map.
std::string keyName(int virtualKey);

}  // namespace tavu::pad
