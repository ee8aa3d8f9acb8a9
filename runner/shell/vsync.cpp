// Placeholder until the frame step lands: the machine part only.
#include "runner/shell/vsync.h"

#include "runner/bus/timing_state.h"
#include "runner/shell/automation.h"
#include "runner/shell/plugin_host.h"

void onVsync() {
    timing.stickyIrqBits = 0x80;
    timing.frameCount += 1;
    raiseIrq(kIrqVblank);
    gpuPlugin.GPUupdateLace();
    automationOnVsync();
}
