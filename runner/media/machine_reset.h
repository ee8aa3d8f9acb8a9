// Machine reset, BIOS boot and executable loading.
#pragma once

void resetMachine();
// 0 on success or nothing to load, 1 when the host file cannot be opened.
int loadExecutable(const char* path);
// Sets bootRequest.bootPath from the CD drive, or ends the process with status 0.
void findCdBootFile();
