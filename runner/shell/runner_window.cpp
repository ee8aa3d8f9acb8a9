// Placeholder until the window procedure lands: only the start paths.
#include "runner/shell/runner_window.h"

#include "runner/shell/platform.h"
#include "runner/shell/start_paths.h"

uint32_t lastKeyUp = 0;
bool advancedMode = false;
bool guiFirstUse = true;
uint32_t pictureHideFrame = 0;
uint32_t cdTrayOpen = 0;
uint32_t memoryCardsOn = 0;

intptr_t windowProcedure(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == kMsgKeyUp) lastKeyUp = static_cast<uint32_t>(wParam);
    if (message == kMsgCommand) runStartPath(static_cast<int>(wParam & 0xFFFF));
    if (message == kMsgDestroy) platform().exitProcess(0);
    return 0;
}
