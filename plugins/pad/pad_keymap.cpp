#include "pad/pad_keymap.h"

#include <cstdio>

#include "common/plugin_settings.h"

namespace tavu::pad {

const std::array<ButtonInfo, 14>& buttons() {
    static const std::array<ButtonInfo, 14> table = {{
        {"Up", kUp, 0x26},
        {"Down", kDown, 0x28},
        {"Left", kLeft, 0x25},
        {"Right", kRight, 0x27},
        {"Cross", kCross, 'X'},
        {"Square", kSquare, 'Z'},
        {"Circle", kCircle, 'S'},
        {"Triangle", kTriangle, 'A'},
        {"L1", kL1, 'Q'},
        {"R1", kR1, 'W'},
        {"L2", kL2, '1'},
        {"R2", kR2, '2'},
        {"Start", kStart, 0x0D},
        {"Select", kSelect, 0x08},
    }};
    return table;
}

KeyMap defaultKeyMap() {
    KeyMap map{};
    for (const auto& b : buttons()) map[static_cast<size_t>(b.bit)] = b.defaultKey;
    return map;
}

KeyMap loadKeyMap(const IniSettings& settings) {
    KeyMap map = defaultKeyMap();
    for (const auto& b : buttons()) {
        long key = settings.intValue(std::string(kSettingsGroup) + "/" + b.name, -1);
        if (key >= 1 && key <= 254) map[static_cast<size_t>(b.bit)] = static_cast<int>(key);
    }
    return map;
}

void storeKeyMap(IniSettings& settings, const KeyMap& map) {
    for (const auto& b : buttons())
        settings.setInt(std::string(kSettingsGroup) + "/" + b.name, map[static_cast<size_t>(b.bit)]);
}

uint16_t keyboardButtons(const KeyMap& map, const TavuHostWindow* window) {
    uint16_t word = kNothingPressed;
    if (!window || !window->keyDown) return word;
    for (int bit = 0; bit < 16; ++bit) {
        int key = map[static_cast<size_t>(bit)];
        if (key > 0 && window->keyDown(window->context, key)) word = static_cast<uint16_t>(word & ~(1u << bit));
    }
    return word;
}

std::string keyName(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x6F);
    if (vk >= 0x60 && vk <= 0x69) return "Num" + std::to_string(vk - 0x60);
    switch (vk) {
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x10: return "Shift";
    case 0x11: return "Ctrl";
    case 0x12: return "Alt";
    case 0x1B: return "Escape";
    case 0x20: return "Space";
    case 0x21: return "PageUp";
    case 0x22: return "PageDown";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Insert";
    case 0x2E: return "Delete";
    default: break;
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", vk & 0xFF);
    return text;
}

}  // namespace tavu::pad
