// The runner window's state shared with the devices, and its window procedure.
#pragma once
#include <cstdint>

extern uint32_t lastKeyUp;         // virtual-key code of the last key released, 0 when none
extern bool advancedMode;
extern bool guiFirstUse;
extern uint32_t pictureHideFrame;  // frameCount after which a shown picture is removed
extern uint32_t cdTrayOpen;        // read by the CD-ROM controllers
extern uint32_t memoryCardsOn;     // read by the memory-card file routines

intptr_t windowProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Menu commands besides the start paths.
constexpr int kCmdQuit = 105;
constexpr int kCmdSetupGraphics = 110;
constexpr int kCmdSetupSound = 111;
constexpr int kCmdSetupCdrom = 112;
constexpr int kCmdSetupCpu = 114;
constexpr int kCmdSetupControllers = 115;
constexpr int kCmdAbout = 120;
constexpr int kCmdBuildImage = 131;
constexpr int kCmdCdromInfo = 132;

// Menu commands served by the CD imaging code. Each answers false when the disc could not
// be read; an empty hook does nothing.
struct WindowHooks {
    bool (*buildImage)();   // 131 Build PSX-ISO
    bool (*cdromInfo)();    // 132 CD-ROM Info
};
extern WindowHooks windowHooks;

// Both act only in advanced mode, on the window's menu.
void greyBootAndSetupEntries();
void greyBootEntries();
