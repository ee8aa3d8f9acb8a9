// Stand-in until the CD image reader provides these; delete it when that lands.
#include "runner/media/image_boot.h"

#include "runner/cpu/cpu_state.h"

__attribute__((weak)) int loadBootFromImage(const char*) { return 1; }
__attribute__((weak)) void loadExeFromImage() { cpu.gpr[2] = 0; }
