// Booting and loading executables from a CD image.
#pragma once
#include <cstdint>

#include "runner/shell/emulation_control.h"

// Loads the boot executable named by SYSTEM.CNF (a leading backslash is dropped) from
// the image's root directory and sets PC, gp and sp from its header. 0 on success.
int loadBootFromImage(const char* name = bootRequest.bootPath);
// The kernel's load-executable call in image mode: path at a0, header destination at a1;
// returns to ra with v0 = 1 when the file was found.
void loadExeFromImage();
