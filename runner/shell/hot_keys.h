// The hot keys acted on once per frame by the VSync step, and the pictures shown through
// the GPU plug-in.
#pragma once
#include <cstdint>

constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkF3 = 0x72;
constexpr uint32_t kVkF4 = 0x73;
constexpr uint32_t kVkF5 = 0x74;
constexpr uint32_t kVkF10 = 0x79;
constexpr uint32_t kVkF11 = 0x7A;
constexpr uint32_t kVkF12 = 0x7B;

// Filled by the saved-state and library-routine code; an empty hook does nothing.
struct HotKeyHooks {
    uint8_t* (*previewPicture)();   // F4: the buffer GPUgetScreenPic fills
    void (*saveState)();            // F4
    void (*askStateFile)();         // F5, with the sound plug-in shut down
    void (*loadState)();            // F5; continues in a fresh run loop when it succeeds
    void (*plantLibraryRoutines)(); // F11: search RAM 0x10000..0x1FFC00 and plant traps
};
extern HotKeyHooks hotKeyHooks;

// Acts on lastKeyUp; the caller has checked the frame, the key and emulationRunning.
void handleHotKey();

// Shows a 128 x 96 picture file ("Plugins\\saved.bmp" ...) for 400 frames when the GPU
// plug-in can show pictures; false when nothing was shown.
bool showPictureFile(const char* name);
