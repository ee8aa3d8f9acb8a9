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
