// Booting from a CD image (image mode): provided by the CD image reader.
#pragma once

// Loads the boot executable named by the image's SYSTEM.CNF; 0 or 1 (callers ignore it).
int loadBootFromImage(const char* name);
// The kernel's load-executable call in image mode: a0 = path, a1 = header destination.
void loadExeFromImage();
